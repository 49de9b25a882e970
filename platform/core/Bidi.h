#pragma once
// Text in both directions: the Unicode bidirectional algorithm and the joined forms of Arabic
// letters.
//
// Text is held and measured in logical order (the order it is typed and read); only drawing
// puts it in visual order. A paragraph is resolved whole into embedding levels (even: left to
// right, odd: right to left); after it is broken into lines each line is reordered by itself
// (the algorithm's line rule), so a word keeps the place the paragraph gives it on its own
// line. The paragraph's direction is given, never guessed from its first letter: a report's
// right-to-left flag sets it, and a text without it is a left-to-right paragraph, inside which
// right-to-left words are still reordered.
//
// Arabic letters take the form their neighbours call for (initial, medial, final, isolated),
// one character for one, so that a text's measured widths and its drawn characters stay in
// step: the joined forms are characters of their own (presentation forms), and the second
// letter of a lam-alef ligature becomes kJoinedAway, which is drawn as nothing and measures 0.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Whether Text holds anything that can change its order from left to right: right-to-left
// letters, Arabic digits, explicit direction controls. Without them (and in a left-to-right
// paragraph) the visual order is the logical one.
bool HasRightToLeft(std::u32string_view Text);
bool HasRightToLeft(std::u16string_view Text);
bool HasRightToLeft(std::string_view Utf8);

// The resolved embedding level of each character of a paragraph; the paragraph's level is 1
// with RightToLeft, else 0.
std::vector<std::uint8_t> BidiLevels(std::u32string_view Paragraph, bool RightToLeft);

// The visual order of a line whose characters have the resolved Levels (a slice of its
// paragraph's, one per character): Order[k] is the logical index of the k-th character from
// the left. The line rule comes first: trailing whitespace, tabs and the whitespace before
// them go back to the paragraph's level.
std::vector<int> BidiVisualOrder(std::u32string_view Line, std::span<const std::uint8_t> Levels, bool RightToLeft);

// The levels of a line after the line rule (the levels the order and the mirroring follow).
std::vector<std::uint8_t> BidiLineLevels(std::u32string_view Line, std::span<const std::uint8_t> Levels,
                                         bool RightToLeft);

// The character drawn for C in right-to-left text: its mirror image where it has one ('(' for
// ')', '<' for '>'), else C.
char32_t BidiMirror(char32_t C);

// A character that takes no room and draws nothing: the place of a letter joined into the one
// before it.
inline constexpr char32_t kJoinedAway = 0x200B;

// Whether Text holds Arabic letters that join.
bool HasJoiningLetters(std::u32string_view Text);
bool HasJoiningLetters(std::u16string_view Text);
// Text with its Arabic letters in their joined forms, character for character (see above);
// Text itself when it has none.
std::u32string ShapeJoiningLetters(std::u32string_view Text);
std::u16string ShapeJoiningLetters(std::u16string_view Text);
// Whether C is a joined form (an Arabic presentation form), and Text with each joined form
// read as the letter, or the letters of a ligature, it stands for.
bool IsJoinedForm(char32_t C);
std::u16string LettersOfJoinedForms(std::u16string_view Text);
