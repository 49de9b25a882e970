#pragma once
// Texts in streams by the rule text files are read and written by (core/StrUtils.h,
// TextFileToUtf8 and Utf8ToTextFile), for the doors that read and write a stream's text a
// piece at a time: a script's TStream.Read and Write. Kept apart from StrUtils.h and Streams.h,
// which nearly every unit includes, as only these doors ask for it.
#include "core/StrUtils.h"

#include <string_view>

class TStream;

// Which of the encodings TextFileToUtf8 reads Bytes in (TextFileToUtf8 asks it too).
TTextFileEncoding TextFileEncodingOf(std::string_view Bytes);

// How TextFileToUtf8 reads the stream's bytes from its start: the stream's one text encoding,
// the one a string list's LoadFromStream finds in the same bytes, the stream looked over whole
// (a stream in memory in place). ReadStreamText and WriteStreamText keep the answer for the
// next piece while nothing else has touched the stream, so a stream read or written a piece at
// a time is looked over once.
TTextFileEncoding StreamTextEncoding(TStream* Stream);
// A text's characters in the stream's text encoding, counted as Length counts them, so that
// what a list writes these read and what these write a list reads. Reading takes up to Count
// characters from the position (passing over a byte order mark at the start), Count becoming
// how many it read, and never cuts a character: pieces of any size read the characters the
// whole reads as (TStream::ReadChars for UTF-8). Writing writes the first Count characters of
// Text: into an empty stream as UTF-8 (Utf8ToTextFile: with its mark where those bytes would
// read as another text), into any other in the stream's encoding; it answers the characters
// written.
String ReadStreamText(TStream* Stream, int& Count);
int WriteStreamText(TStream* Stream, std::string_view Text, int Count);
