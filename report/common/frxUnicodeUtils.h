#pragma once
// TWideStrings, the report library's list of Unicode text lines: the text of memo objects,
// read by the text layout and reachable from report scripts. Lines are UTF-8 Strings counted
// in characters, each with an object pointer the list never owns.
//
// Plain text streams and files are read as the system reads every text file (TStringList,
// core/StrUtils.h TextFileToUtf8): UTF-16 with its byte-order mark, UTF-8 with or without its
// mark, else the code page, a byte that no character takes held as a stray byte; and a list
// read is written back as it was read, in its encoding and with its line ends, so that its bytes
// come back. A list never read is written as UTF-16 little-endian with the mark. In component
// streams the lines go out as the list property "UTF8"; the older property "Strings" is read.
#include "core/Persistent.h"

#include <memory>
#include <vector>

class TStream;
class TStrings;
class TStringList;

class TWideStrings : public TPersistent {
  KELM_CLASS(TWideStrings, TPersistent)
public:
  TWideStrings();
  ~TWideStrings() override;

  int Count() const { return static_cast<int>(FLines.size()); }
  // '' outside 0 .. Count-1.
  String Strings(int Index) const;
  // Line Index itself, 0 .. Count-1, without a copy.
  const String& Line(int Index) const { return FLines[static_cast<std::size_t>(Index)].Text; }
  // Replaces a line (keeping its object); Index = Count appends; any other index raises
  // SWideStringIndexError (宽字符串索引越界).
  void SetStrings(int Index, const String& S);
  TObject* Objects(int Index) const;                // nullptr outside the list
  void SetObjects(int Index, TObject* AObject);     // ignored outside the list

  int Add(const String& S);
  int AddObject(const String& S, TObject* AObject);
  // Inserts before Index; Index = Count appends; any other index raises
  // SWideStringIndexError (宽字符串索引越界).
  void Insert(int Index, const String& S);
  void Delete(int Index);                           // EListError outside the list
  int IndexOf(const String& S) const;               // exact; -1 when none
  void Clear() { FLines.clear(); }
  void AppendAll(const TWideStrings* Source);

  // Every line followed by CR LF. Writing breaks at CR, LF and U+2028: after a line at most
  // one CR, then one LF, then one U+2028 are taken as its end.
  String Text() const;
  void SetText(const String& Value);
  // Whether a line holds the byte C (an ASCII character), without joining the lines.
  bool Contains(char C) const;

  // From another TWideStrings or a TStrings; others raise the "cannot assign" error.
  void Assign(TPersistent* Source) override;
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream) const;
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName) const;

protected:
  // Into a TWideStrings or a TStrings (inside one update bracket).
  void AssignTo(TPersistent* Dest) override;
  void DefineProperties(TFiler* Filer) override;

private:
  struct TLine {
    String Text;
    TObject* Object = nullptr;
  };
  // The lines in order. Most memo texts are one line: that line is held here itself, and an
  // array of lines is taken only from the second line on, so a text object of one line costs
  // no separate block for its list.
  class TLineList {
  public:
    std::size_t size() const { return FMore.empty() ? (FOne ? 1 : 0) : FMore.size(); }
    TLine& operator[](std::size_t I) { return FMore.empty() ? FFirst : FMore[I]; }
    const TLine& operator[](std::size_t I) const { return FMore.empty() ? FFirst : FMore[I]; }
    const TLine* begin() const { return FMore.empty() ? &FFirst : FMore.data(); }
    const TLine* end() const { return begin() + size(); }
    void push_back(TLine&& Line);
    void insert(std::size_t At, TLine&& Line);
    void erase(std::size_t At);
    void clear();
    // Drops the lines from N on (N at most size()).
    void truncate(std::size_t N);

  private:
    // Back to the one line held here once the array is down to one.
    void Unspill();

    TLine FFirst;             // the line while FMore is empty and FOne is set
    std::vector<TLine> FMore;  // every line, once there are two or more
    bool FOne = false;
  };
  TLineList FLines;
  // The file's form (encoding, line ends) of the text read last by LoadFromStream; none for a
  // list never read.
  std::unique_ptr<TStringList> FFile;
};
