// Reading text and the interchange format back into a shown grid, and its copy, paste and
// delete through the clipboard.
#include "DBGridFixture.h"
#include "grid/DBGridEhImpExp.h"
#include "core/StrUtils.h"
#include "gui/Clipbrd.h"
#include "gui/Dialogs.h"
#include "TempFolder.h"
#include "PythonCodec.h"
#include "data/MemDataSet.h"

#include <algorithm>

namespace {

// Adds three columns to the base fixture's grid. Record n of the twelve holds code Rnn, amount n
// and quantity 10 * n, so an untouched third record reads R03/3/30; the expected texts below rest
// on that pattern.
class ImportTest : public DBGridFixture {
protected:
  TColumnEh *CodeCol = nullptr, *AmountCol = nullptr, *QtyCol = nullptr;
  // The base comes first because it supplies Grid and DS. The clipboard outlives a test, so it is
  // emptied. Without dgConfirmDelete deletions run without a dialog, and tests of the question add
  // it again. Each test starts at the first record and first column.
  void SetUp() override {
    DBGridFixture::SetUp();
    Clipboard()->Clear();
    CodeCol = AddColumn("Code");
    AmountCol = AddColumn("Amount");
    QtyCol = AddColumn("Qty");
    Grid->SetOptions(Grid->Options() - dgConfirmDelete);
    DS->First();
    Grid->SetSelectedIndex(0);
  }
  // The paste starts at the grid's current record and column, so a test has to place both
  // beforehand.
  void Paste(const String& Text) {
    Clipboard()->SetAsText(Text);
    PasteIntoGrid(Grid, false);
  }
  // Code, Amount and Qty of record n as one text.
  String Rec(int n) {
    // Moves the data set to record n and leaves it there. Later pastes often rely on this: after
    // Rec(1) the next one starts at the first record again.
    DS->SetRecNo(n);
    return Code() + "/" + DS->FieldByName("Amount")->AsString() + "/" + DS->FieldByName("Qty")->AsString();
  }
  // Returns an empty string when F throws nothing, so comparing with "" asserts success. Only
  // Exception and its descendants are caught; anything else ends the test.
  String ErrorOf(const std::function<void()>& F) {
    try {
      F();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }
};

}  // namespace

TEST_F(ImportTest, PastedLinesFillRecordsFromTheCurrentCell) {
  // Two values a line reach only Code and Amount, so the quantities keep 10 and 20.
  Paste("X1\t5\r\nX2\t6");
  EXPECT_EQ(Rec(1), "X1/5/10");
  EXPECT_EQ(Rec(2), "X2/6/20");
  EXPECT_EQ(Rec(3), "R03/3/30");
  EXPECT_EQ(DS->RecordCount(), 12);
  EXPECT_EQ(DS->State(), dsBrowse) << "every record posted";
  // From the second column on: the first value goes there; surplus values are dropped.
  DS->SetRecNo(4);
  Grid->SetSelectedIndex(1);
  // Only Amount and Qty remain from the second column on, so 7 and 8 are written. The values 9, 10
  // and 11 must not wrap round to the next record, which stays R05/5/50.
  Paste("7\t8\t9\t10\t11");
  EXPECT_EQ(Rec(4), "R04/7/8");
  EXPECT_EQ(Rec(5), "R05/5/50");
}

TEST_F(ImportTest, LineBreaksAndEmptyCells) {
  // Three values: "A", LF, "B" as one text, then an empty one that clears the amount, then 3.
  Paste("A\nB\t\t3");
  EXPECT_EQ(Rec(1), "A\nB//3") << "a lone LF stays in the value; TAB TAB is an empty cell";
  // A lone CR is neither a line break nor part of a value, unlike a lone LF, so it is a format
  // error.
  EXPECT_EQ(ErrorOf([&] { Paste("C\rD"); }), "TDBGridEhImportAsText.CheckState: 错误的文本格式");
  EXPECT_EQ(Rec(1), "A\nB//3") << "the record being written is cancelled";
  EXPECT_EQ(DS->State(), dsBrowse);
  // Inside the quotes a tab and a line break are data, and a doubled quote stands for one. The
  // value after the closing quote goes to Amount; the 3 in Qty is left from the first paste.
  Paste("\"q\tr\r\ns\"\"t\"\t4");
  EXPECT_EQ(Rec(1), "q\tr\r\ns\"t/4/3") << "a quoted value keeps its separators";
}

TEST_F(ImportTest, InsertStateAddsEveryLineAndAppendingNeedsPermission) {
  DS->SetRecNo(3);
  DS->Insert();
  // In insert state each line becomes a record of its own, so 12 grows to 14. The line break at
  // the end does not start a third.
  Paste("N1\t1\r\nN2\t2\r\n");
  EXPECT_EQ(DS->RecordCount(), 14);
  DS->Locate("Code", Variant("N2"), TLocateOptions());
  EXPECT_EQ(DS->FieldByName("Amount")->AsString(), "2");
  // Three lines at the second-to-last record: two overwrite, the third waits for permission.
  Grid->SetAllowedOperations(Grid->AllowedOperations() - alopAppendEh);
  DS->Last();
  DS->Prior();
  Paste("L1\t1\r\nL2\t2\r\nL3\t3");
  EXPECT_EQ(DS->RecordCount(), 14);
  Grid->SetAllowedOperations(Grid->AllowedOperations() + alopAppendEh);
  DS->Last();
  DS->Prior();
  Paste("M1\t1\r\nM2\t2\r\nM3\t3");
  // With the permission restored the same shape of paste overwrites two records and appends one:
  // 14 + 1 = 15, with M3 last.
  EXPECT_EQ(DS->RecordCount(), 15);
  DS->Last();
  EXPECT_EQ(Code(), "M3");
}

TEST_F(ImportTest, AFileIsReadToItsLastByteAndOnlyATrailingZeroEnds) {
  TempFolder dir;
  // No line break or zero follows the last digit, so a reader that drops the final byte would lose
  // the 7.
  dir.Write("in.txt", Utf8ToGbk("甲\t7"));
  ImportDBGridEhFromFile(NewImporter<TDBGridEhImportAsText>, Grid, dir / "in.txt", false);
  EXPECT_EQ(Rec(1), "甲/7/10") << "the last character is kept, GBK read back";
  // The explicit length of 4 keeps the zero byte in the file; a plain literal would end before it.
  dir.Write("in0.txt", String("Z\t8\0", 4));
  DS->First();
  ImportDBGridEhFromFile(NewImporter<TDBGridEhImportAsText>, Grid, dir / "in0.txt", false);
  EXPECT_EQ(Rec(1), "Z/8/10");
}

TEST_F(ImportTest, ABadValueAsksAndNoLeavesNoHalfWrittenRecord) {
  Grid->SetSelectedIndex(2);  // Qty, an integer
  {
    // The script supplies the answers to the dialogs in the order they are asked and records each
    // question.
    TDialogScript script;
    script.Button(mrNo);
    EXPECT_THROW(Paste("abc"), EAbort) << "No ends silently";
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].DlgType, mtError);
    // Finding the text at position 0 means that the message starts with it; what the error itself
    // says stays open.
    EXPECT_EQ(script.Asked()[0].Text.rfind("插入值过程中出错:\n", 0), 0u) << script.Asked()[0].Text;
    EXPECT_NE(script.Asked()[0].Text.find("\n\n忽略错误?"), String::npos);
  }
  EXPECT_EQ(DS->RecordCount(), 12);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(Rec(1), "R01/1/10");
  // Yes goes on to the next value; All asks no more.
  DS->First();
  {
    TDialogScript script;
    script.Button(mrYes).Button(mrAll);
    // Six lines go into Qty from the first record on. abc asks and Yes passes over it, 5 lands in
    // record 2, x asks and All silences the rest, so y and z are passed over without a question
    // and 6 lands in record 6. A refused value still uses up its record.
    Paste("abc\r\n5\r\nx\r\ny\r\nz\r\n6");
    EXPECT_EQ(script.Asked().size(), 2u);
  }
  EXPECT_EQ(Rec(2), "R02/2/5");
  EXPECT_EQ(Rec(6), "R06/6/6");
}

TEST_F(ImportTest, KeyListTextsOutsideThePickListAreValueErrors) {
  TColumnEh* flag = AddColumn("Flag");
  // The two lists run in parallel: 否 is the second pick text, so the second key, N, is what the
  // field stores.
  flag->KeyList()->SetText("Y\r\nN\r\n");
  flag->PickList()->SetText("是\r\n否\r\n");
  Grid->SetSelectedIndex(3);
  Paste("否");
  DS->First();
  EXPECT_EQ(DS->FieldByName("Flag")->AsString(), "N") << "the key of the pick text";
  TDialogScript script;
  script.Button(mrYes);
  // This text is in neither list. It has to raise a question, and after Yes the field keeps the N
  // written before.
  Paste("也许");
  EXPECT_EQ(script.Asked().size(), 1u) << "not a silently cleared field";
  DS->First();
  EXPECT_EQ(DS->FieldByName("Flag")->AsString(), "N");
}

// ---------------------------------------------------------------- interchange format

TEST_F(ImportTest, AThreeColumnCopyPastedIntoTwoColumnsWritesTwoValues) {
  // The copy is taken while all three columns are visible, so each record in it carries three
  // values.
  CopyGridSelection(Grid, true);
  ASSERT_TRUE(Clipboard()->HasFormat(VcldbifClipboardFormat()));
  // Hidden only after the copy, so the paste finds two columns for three values. The third has to
  // be read and discarded; otherwise it would move into the next record.
  QtyCol->SetVisible(false);
  // The first and last records are overwritten as markers: a correct paste restores their code and
  // amount but leaves the 555.
  for (int n : {1, 12}) {
    DS->SetRecNo(n);
    DS->Edit();
    DS->FieldByName("Code")->SetAsString("zz");
    DS->FieldByName("Amount")->SetAsFloat(99);
    DS->FieldByName("Qty")->SetAsInteger(555);
    DS->Post();
  }
  DS->First();
  Grid->SetSelectedIndex(0);
  PasteIntoGrid(Grid, false);
  EXPECT_EQ(Rec(1), "R01/1/555") << "the third value has no column";
  EXPECT_EQ(Rec(12), "R12/12/555");
  EXPECT_EQ(DS->RecordCount(), 12);
}

TEST_F(ImportTest, VcldbifLengthsBeyondTheDataAreFormatErrors) {
  // Eight bytes of signature, a column count of 1 in four bytes with the lowest first, then one
  // column's entry: a byte 01 and an empty zero-terminated name. The explicit lengths keep the
  // embedded zeros.
  String head = String("VCLDBIF\x01", 8) + String("\x01\x00\x00\x00", 4) + String("\x01\x00", 2);
  // The literal before "abc" is split because a hexadecimal escape takes every hex digit that
  // follows it, and a, b and c are such digits.
  struct Case {
    const char* What;
    String Data;
  } cases[] = {
      {"a string of 0x7FFFFFFF bytes", head + String("\x05\xFF\xFF\xFF\x7F" "abc", 8)},
      {"a negative length", head + String("\x05\xFF\xFF\xFF\xFF", 5)},
      {"0x7FFFFFFF columns", String("VCLDBIF\x01\xFF\xFF\xFF\x7F\x01\x00", 14)},
      {"a short header", String("VCLDBIF\x01\x01", 9)},
      {"another magic", String("VCLDBIX\x01\x00\x00\x00\x00\x00", 13)},
      {"a missing end tag", head + String("\x03\x01\x00\x00\x00", 5)},
  };
  for (const auto& c : cases) {
    TStringStream s(c.Data);
    // The same message is expected for every case, including those whose fault lies in a value
    // after the header.
    EXPECT_EQ(ErrorOf([&] { ImportDBGridEhFromStream(NewImporter<TDBGridEhImportAsVCLDBIF>, Grid, &s, false); }),
              "TDBGridEhImportAsVCLDBIF.ReadPrefix: 错误的 VCLDBIF 格式")
        << c.What;
    // A record that was opened before the fault was found must be cancelled, not left in edit or
    // insert state.
    EXPECT_EQ(DS->State(), dsBrowse) << c.What;
  }
  EXPECT_EQ(Rec(1), "R01/1/10");
}

// Every header shape with every number of values after it: the import ends, with no more
// records than the values describe (a record per column count, the last one partial), whether
// the end tag follows or the data just stops (a format error then).
TEST_F(ImportTest, VcldbifImportEndsWithNoMoreRecordsThanTheDataDescribes) {
  // One value of each kind in turn: integer, text (a number, so every column takes it), null,
  // unassigned.
  auto value = [](int i) {
    // The first byte is the kind: 3 is followed by a four-byte integer, 5 by a four-byte length
    // and the text, and 2 and 1 stand alone.
    switch (i % 4) {
      case 0: return String("\x03\x07\x00\x00\x00", 5);
      case 1: return String("\x05\x02\x00\x00\x00" "12", 7);
      case 2: return String("\x02", 1);
      default: return String("\x01", 1);
    }
  };
  for (int columns : {0, 1, 3}) {
    for (int values : {0, 1, 2, 5}) {
      for (bool endTag : {true, false}) {
        SCOPED_TRACE(std::to_string(columns) + " columns, " + std::to_string(values) + " values" +
                     (endTag ? ", end tag" : ", no end tag"));
        // Copies the count straight from memory, which gives the format's byte order on a
        // little-endian machine with four-byte int.
        String data = String("VCLDBIF\x01", 8) + String(reinterpret_cast<const char*>(&columns), 4);
        for (int c = 0; c < columns; ++c) data += String("\x01" "N\0", 3);
        for (int v = 0; v < values; ++v) data += value(v);
        if (endTag) data.push_back('\0');
        // Division rounded up, as a partial last record counts too: 5 values in 3 columns give (5
        // + 2) / 3 = 2 records. With no columns there is nothing to divide by, and no record is
        // described.
        int described = columns == 0 ? 0 : (values + columns - 1) / columns;
        for (bool inserting : {true, false}) {
          // Taken anew for every combination, because records added by earlier ones stay in the
          // data set. It must also precede Append().
          int before = DS->RecordCount();
          DS->Last();
          // When appending, every described record is new. Otherwise the first one overwrites the
          // last existing record, so fewer are added; this is why only the appending case checks
          // for equality.
          if (inserting) DS->Append();
          Grid->SetSelectedIndex(0);
          TStringStream s(data);
          String error = ErrorOf([&] { ImportDBGridEhFromStream(NewImporter<TDBGridEhImportAsVCLDBIF>, Grid, &s, false); });
          // An import that failed or had no values can leave the appended record open. It is
          // cancelled before counting so that it does not pass for an added one.
          if (DS->State() != dsBrowse) DS->Cancel();
          int added = DS->RecordCount() - before;
          EXPECT_LE(added, described) << (inserting ? "appending" : "from the last record");
          // Without columns a header followed by nothing is accepted with or without the end tag,
          // while any value after it is an error. With columns only the end tag decides.
          bool wellFormed = columns == 0 ? values == 0 : endTag;
          if (wellFormed) {
            EXPECT_EQ(error, "");
            if (inserting) { EXPECT_EQ(added, described); }
          } else {
            EXPECT_EQ(error, "TDBGridEhImportAsVCLDBIF.ReadPrefix: 错误的 VCLDBIF 格式");
          }
        }
      }
    }
  }
}

// ---------------------------------------------------------------- clipboard

TEST_F(ImportTest, ARectangleCopyHoldsFourFormsEqualToTheirExports) {
  // The call with false sets one corner of the block and the call with true moves the opposite
  // one, giving Code and Amount of records 2 and 3.
  Grid->Selection()->CellRange()->ExtendTo(0, Bm(2), false);
  Grid->Selection()->CellRange()->ExtendTo(1, Bm(3), true);
  ASSERT_EQ(Grid->Selection()->SelectionKind(), gstRectangle);
  // Extending the block has left the data set on its third record, so the new code appears beside
  // amount 3 in the expected text.
  DS->Edit();
  DS->FieldByName("Code")->SetAsString("中文");
  DS->Post();
  CopyGridSelection(Grid, false);
  // Takes ownership of the exporter and runs it over the same selection, so each clipboard form is
  // compared with what a direct export gives.
  auto exported = [&](TDBGridEhExport* E, TTextEncodingEh Encoding) {
    std::unique_ptr<TDBGridEhExport> e(E);
    e->SetDBGrid(Grid);
    e->SetEncoding(Encoding);
    TStringStream s;
    e->ExportGridToStream(&s, false);
    return s.DataString();
  };
  auto bytes = [](UINT F) {
    TBytes b = Clipboard()->GetAsBytes(F);
    return String(b.begin(), b.end());
  };
  String text = exported(new TDBGridEhExportAsText(), teUtf8);
  EXPECT_EQ(text, "Code\tAmount\r\nR02\t2\r\n中文\t3");
  EXPECT_EQ(Clipboard()->AsText(), text);
  EXPECT_EQ(bytes(CsvClipboardFormat()), exported(new TDBGridEhExportAsCSV(), teUtf8));
  EXPECT_EQ(bytes(RtfClipboardFormat()), exported(new TDBGridEhExportAsRTF(), teUtf8));
  // The grid's own form is compared with an export in the file encoding, whereas the other three
  // are compared with UTF-8 exports.
  EXPECT_EQ(bytes(VcldbifClipboardFormat()), exported(new TDBGridEhExportAsVCLDBIF(), teFile));
  EXPECT_EQ(ClipboardFormatMimeType(VcldbifClipboardFormat()), "application/x-kelm-grid");
  EXPECT_EQ(ClipboardFormatMimeType(CsvClipboardFormat()), "text/csv");
  EXPECT_EQ(ClipboardFormatMimeType(RtfClipboardFormat()), "text/rtf");
  // The walk over the records must leave the data set's controls enabled again.
  EXPECT_FALSE(DS->ControlsDisabled());
}

// Codes holding a stray byte, between two Chinese characters and after a letter: every form
// on the clipboard carries the byte itself (80, FF), never the three bytes a text holds it as
// (ED B2 80, ED B3 BF), which no reader takes for UTF-8; a paste of the grid's own form, and of
// the text alone as another program would place it, gives the same codes back.
TEST_F(ImportTest, ACopyCarriesStrayBytesAsTheBytesAndAPasteGivesTheSameCodes) {
  // The three bytes are the UTF-8 pattern of a code point made by adding the byte to U+DC00: 80
  // becomes U+DC80, written ED B2 80, and FF becomes U+DCFF, written ED B3 BF. Valid UTF-8 never
  // contains these, so they cannot clash with real text.
  const String stray80 = "合\xED\xB2\x80同", strayFF = "x\xED\xB3\xBF";
  auto setCodes = [&](const String& First, const String& Second) {
    for (int n : {1, 2}) {
      DS->SetRecNo(n);
      DS->Edit();
      DS->FieldByName("Code")->SetAsString(n == 1 ? First : Second);
      DS->Post();
    }
  };
  // The first code is saved before moving on, since Code() reads the current record. Hexadecimal
  // keeps stray bytes readable in a failure, and the data set is left on record 2.
  auto codes = [&] {
    DS->SetRecNo(1);
    String first = Code();
    DS->SetRecNo(2);
    return BytesHex(first) + " " + BytesHex(Code());
  };
  auto bytes = [](UINT F) {
    TBytes b = Clipboard()->GetAsBytes(F);
    return String(b.begin(), b.end());
  };
  setCodes(stray80, strayFF);
  // Checked before copying, so that a later difference can be put down to the copy or the paste
  // and not to storing the codes.
  ASSERT_EQ(codes(), BytesHex(stray80) + " " + BytesHex(strayFF)) << "the data set keeps the codes";
  Grid->SetOptions(Grid->Options() - dgTitles);
  Grid->Selection()->CellRange()->ExtendTo(0, Bm(1), false);
  Grid->Selection()->CellRange()->ExtendTo(1, Bm(2), true);
  CopyGridSelection(Grid, false);

  // 合 is E5 90 88 in UTF-8, BA CF in GBK, U+5408 (21512); 同 E5 90 8C, CD AC, U+540C (21516).
  EXPECT_EQ(BytesHex(bytes(CF_TEXT)), BytesHex("合\x80同\t1\r\nx\xFF\t2"));
  EXPECT_EQ(BytesHex(bytes(CsvClipboardFormat())), BytesHex("\"合\x80同\";\"1\"\r\n\"x\xFF\";\"2\""));
  const String rtf = bytes(RtfClipboardFormat());
  EXPECT_NE(rtf.find("\\u21512?\\'80\\u21516?"), String::npos) << rtf;
  EXPECT_NE(rtf.find(" x\\'ff\\cell}"), String::npos) << rtf;
  EXPECT_TRUE(IsAscii(rtf)) << "rich text is 7-bit";
  const String own = bytes(VcldbifClipboardFormat());
  // A text value there: tag 5, its length in four bytes, its GB18030 bytes.
  EXPECT_NE(own.find(String("\x05\x05\x00\x00\x00\xBA\xCF\x80\xCD\xAC", 10)), String::npos) << BytesHex(own);
  // The length counts bytes after conversion: x and FF make 2 here, and two GBK pairs around one
  // stray byte make 5 above.
  EXPECT_NE(own.find(String("\x05\x02\x00\x00\x00x\xFF", 7)), String::npos) << BytesHex(own);
  // RTF is left out because the check for 7-bit text above already excludes the byte ED.
  for (UINT f : {UINT(CF_TEXT), CsvClipboardFormat(), VcldbifClipboardFormat()})
    EXPECT_EQ(bytes(f).find("\xED"), String::npos) << "no held form in format " << f;

  // With the selection gone the paste starts at the current cell. The codes are overwritten next,
  // so that a paste which does nothing cannot pass.
  Grid->Selection()->Reset();
  setCodes("zz", "zz");
  DS->First();
  Grid->SetSelectedIndex(0);
  ASSERT_TRUE(Clipboard()->HasFormat(VcldbifClipboardFormat()));
  PasteIntoGrid(Grid, false);
  EXPECT_EQ(codes(), BytesHex(stray80) + " " + BytesHex(strayFF)) << "from the grid's own form";

  const String text = bytes(CF_TEXT);
  // Removes the grid's own form, so that the second paste can only use the text.
  Clipboard()->Clear();
  Clipboard()->SetAsBytes(CF_TEXT, text.data(), text.size());
  setCodes("zz", "zz");
  DS->First();
  Grid->SetSelectedIndex(0);
  PasteIntoGrid(Grid, false);
  EXPECT_EQ(codes(), BytesHex(stray80) + " " + BytesHex(strayFF)) << "from the text";
}

// ---------------------------------------------------------------- delete

TEST_F(ImportTest, DeleteAsksByKindAndClearsOrDeletes) {
  Grid->SetOptions(Grid->Options() + dgConfirmDelete);
  Select({2, 4});
  Grid->Selection()->ChangeKind(gstRecordBookmarks);
  {
    TDialogScript script;
    // Cancel must leave all twelve records in place; the same selection is then deleted with OK.
    script.Button(mrCancel);
    DeleteGridSelection(Grid, false);
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Text, "删除所有选择的记录?");
  }
  EXPECT_EQ(DS->RecordCount(), 12);
  {
    TDialogScript script;
    script.Button(mrOk);
    DeleteGridSelection(Grid, false);
  }
  EXPECT_EQ(DS->RecordCount(), 10);
  EXPECT_EQ(Grid->Selection()->SelectionKind(), gstNon);
  // A block is cleared, its position kept.
  Grid->Selection()->CellRange()->ExtendTo(1, Bm(1), false);
  Grid->Selection()->CellRange()->ExtendTo(2, Bm(2), true);
  // Places the data set outside the block, to show that clearing it returns to the record it
  // started from.
  DS->SetRecNo(5);
  {
    TDialogScript script;
    script.Button(mrOk);
    DeleteGridSelection(Grid, false);
    EXPECT_EQ(script.Asked().at(0).Text, "清除选择的单元?");
  }
  EXPECT_EQ(DS->RecNo(), 5);
  EXPECT_EQ(Rec(1), "R01//");
  // Records 2 and 4 are gone by now, so the second is R03 and the third R05. The block covers
  // Amount and Qty only, which is why the code survives.
  EXPECT_EQ(Rec(2), "R03//");
  EXPECT_EQ(Rec(3), "R05/5/50");
  // The whole grid asks too under the option, and empties the table.
  {
    TDialogScript script;
    script.Button(mrOk);
    DeleteGridSelection(Grid, true);
    EXPECT_EQ(script.Asked().size(), 1u);
  }
  EXPECT_TRUE(DS->IsEmpty());
}

TEST_F(ImportTest, WithoutTheOptionTheWholeGridGoesWithoutAsking) {
  TDialogScript script;
  // The fixture took dgConfirmDelete away. The script is given no answer, since no question is
  // expected.
  DeleteGridSelection(Grid, true);
  EXPECT_TRUE(script.Asked().empty());
  EXPECT_TRUE(DS->IsEmpty());
}

TEST_F(ImportTest, ABlockWhoseEndRecordIsGoneIsNeitherClearedNorPastedInto) {
  Grid->Selection()->CellRange()->ExtendTo(0, Bm(2), false);
  Grid->Selection()->CellRange()->ExtendTo(1, Bm(3), true);
  DS->SetRecNo(3);
  // The block still refers to this record by its bookmark. Without an end its extent is unknown,
  // so neither the deletion nor the paste may fall back on the remaining corner or the current
  // cell.
  DS->Delete();
  DeleteGridSelection(Grid, false);
  EXPECT_EQ(Rec(2), "R02/2/20");
  Paste("P\t1\r\nQ\t2");
  EXPECT_EQ(Rec(2), "R02/2/20");
  EXPECT_EQ(Rec(3), "R04/4/40");
}

TEST_F(ImportTest, CutCopiesThenDeletes) {
  Select({5});
  Grid->Selection()->ChangeKind(gstRecordBookmarks);
  // The copy has to come first, as the record is gone afterwards. The text on the clipboard holds
  // the title line and the deleted record.
  CutGridSelection(Grid, false);
  EXPECT_EQ(DS->RecordCount(), 11);
  EXPECT_EQ(Clipboard()->AsText(), "Code\tAmount\tQty\r\nR05\t5\t50");
}

// ---------------------------------------------------------------- lookups and failing posts

namespace {

// Orders with a lookup of the customer's name through CustCode, shown by a grid.
class LookupImportTest : public ::testing::Test {
protected:
  // Owns every component the fixture creates, which is why there is no TearDown to delete them.
  TComponent Owner{nullptr};
  TMemDataSet *Cust = nullptr, *Orders = nullptr;
  TField* CustCode = nullptr;
  TDBGridEh* Grid = nullptr;

  // Name and kind are set before the field is attached to Orders, so the data set receives it
  // already described.
  template <class T> T* AddField(const char* Name, TFieldKind Kind = fkData) {
    auto* f = new T(&Owner);
    f->SetFieldName(Name);
    f->SetFieldKind(Kind);
    f->SetDataSet(Orders);
    return f;
  }
  void SetUp() override {
    EnsureGridTestApplication();
    Clipboard()->Clear();
    Cust = new TMemDataSet(&Owner);
    Cust->FieldDefs()->Add("Code", ftString, 10);
    Cust->FieldDefs()->Add("Name", ftWideString, 30);
    // The longer name comes first and begins with the whole of the second one. A search that took
    // the first prefix match would give K1 for 北京.
    Cust->AddRow({Variant("K1"), Variant(String("北京分公司"))});
    Cust->AddRow({Variant("K2"), Variant(String("北京"))});
    Cust->Open();
    Orders = new TMemDataSet(&Owner);
    Orders->FieldDefs()->Add("OrderNo", ftInteger);
    Orders->FieldDefs()->Add("CustCode", ftString, 10);
    // The orders start without a customer, so any code found after a paste was written by it.
    for (int i = 1; i <= 3; ++i) Orders->AddRow({Variant(i), Null()});
    AddField<TIntegerField>("OrderNo");
    CustCode = AddField<TStringField>("CustCode");
    TField* name = AddField<TWideStringField>("CustName", fkLookup);
    // CustName stores nothing itself: CustCode is matched with Code in Cust and Name is shown.
    // Pasting a name into the column therefore has to store the matching key in CustCode.
    name->SetKeyFields("CustCode");
    name->SetLookupDataSet(Cust);
    name->SetLookupKeyFields("Code");
    name->SetLookupResultField("Name");
    Orders->Open();
    auto* src = new TDataSource(&Owner);
    src->SetDataSet(Orders);
    Grid = new TDBGridEh(&Owner);
    Grid->SetDataSource(src);
    Grid->Columns()->AddColumn()->SetFieldName("CustName");
    Orders->First();
  }
  // Shows a null code as "-" and ends each with a space, so three orders always give three marks.
  // It leaves the data set at its end, so a test has to move it before pasting again.
  String Codes() {
    String r;
    for (Orders->First(); !Orders->Eof(); Orders->Next()) r += (CustCode->IsNull() ? "-" : CustCode->AsString()) + " ";
    return r;
  }
};

}  // namespace

TEST_F(LookupImportTest, AWholeNameBeatsAPrefixAndAnUnknownNameAsks) {
  TDialogScript script;
  script.Button(mrYes);
  // 北京 matches K2 as a whole, 北京分 is only the beginning of K1's name, and 上海 matches nothing. The
  // last one asks, and Yes leaves that order's code null.
  Clipboard()->SetAsText("北京\r\n北京分\r\n上海");
  PasteIntoGrid(Grid, false);
  EXPECT_EQ(Codes(), "K2 K1 - ");
  ASSERT_EQ(script.Asked().size(), 1u) << "no silent skip of 上海";
  EXPECT_NE(script.Asked()[0].Text.find("上海"), String::npos);
}

TEST_F(LookupImportTest, AFailingPostCancelsThatRecordOnlyAndReachesTheCaller) {
  // Lets the first write through and throws on the second, so the failure comes after a record has
  // been stored.
  Orders->OnWrite = [](const TRowUpdate&) {
    static int writes = 0;
    if (++writes == 2) throw Exception("the database refuses the row");
  };
  Clipboard()->SetAsText("北京\r\n北京\r\n北京");
  try {
    PasteIntoGrid(Grid, false);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "the database refuses the row");
  }
  EXPECT_EQ(Orders->State(), dsBrowse) << "no half-posted record";
  EXPECT_FALSE(Orders->ControlsDisabled());
  // The first order keeps its key, the second is cancelled, and the third is never reached because
  // the exception ends the paste.
  EXPECT_EQ(Codes(), "K2 - - ") << "the record before stays";
}

// The interchange format carries a lookup column's key, not its shown text, and a paste
// writes the key back.
TEST_F(LookupImportTest, TheInterchangeFormatCarriesTheLookupKey) {
  Orders->First();
  Orders->Edit();
  CustCode->SetAsString("K2");
  Orders->Post();
  // Both corners are the same cell, so the selection's kind is set to a rectangle explicitly
  // below.
  Grid->Selection()->CellRange()->ExtendTo(0, Orders->Bookmark(), false);
  Grid->Selection()->CellRange()->ExtendTo(0, Orders->Bookmark(), true);
  Grid->Selection()->ChangeKind(gstRectangle);
  TStringStream s;
  ExportDBGridEhToStream(NewExporter<TDBGridEhExportAsVCLDBIF>, Grid, &s, false);
  String v = s.DataString();
  // The header is 8 bytes of signature, 4 of column count and 2 for the column. The value is a
  // tag, four length bytes and the two characters of the key, and one zero byte ends the data.
  ASSERT_EQ(v.size(), 14u + 7 + 1) << "one column's header, one value, the end";
  EXPECT_EQ(v.substr(14, 7), String("\x05\x02\x00\x00\x00K2", 7)) << "the key, not 北京";
  CopyGridSelection(Grid, false);
  Orders->Next();
  // Without this the paste would go to the selected cell of the first order and not to the second.
  Grid->Selection()->Reset();
  PasteIntoGrid(Grid, false);
  EXPECT_EQ(Codes(), "K2 K2 - ");
}

// Binary values go into the interchange format byte for byte; text goes in the file's code
// page.
TEST(VcldbifBlob, BytesStayAsTheyAre) {
  EnsureGridTestApplication();
  TComponent owner(nullptr);
  auto* ds = new TMemDataSet(&owner);
  ds->FieldDefs()->Add("Data", ftBlob);
  ds->FieldDefs()->Add("Name", ftString, 20);
  // The explicit length keeps the zero byte. The last three bytes are also the UTF-8 form of 中, so
  // an export that treated the value as text would turn them into D6 D0.
  const String bytes("\xFF\x00\x80\xE4\xB8\xAD", 6);
  ds->AddRow({Variant(bytes), Variant(String("中"))});
  ds->AddRow({Null(), Null()});
  auto* src = new TDataSource(&owner);
  src->SetDataSet(ds);
  auto* grid = new TDBGridEh(&owner);
  grid->SetDataSource(src);
  grid->Columns()->AddColumn()->SetFieldName("Data");
  grid->Columns()->AddColumn()->SetFieldName("Name");
  grid->SetOptions(grid->Options() - dgTitles);
  ds->Open();
  TStringStream s;
  ExportDBGridEhToStream(NewExporter<TDBGridEhExportAsVCLDBIF>, grid, &s, true);
  String v = s.DataString();
  // Skips 8 bytes of signature, 4 of column count and 2 for each of the two columns.
  String record = v.substr(12 + 4);
  EXPECT_EQ(record.substr(0, 11), String("\x06\x06\x00\x00\x00", 5) + bytes);
  EXPECT_EQ(record.substr(11, 7), String("\x05\x02\x00\x00\x00\xD6\xD0", 7)) << "中 in GBK";
  // Read back into the second record: the text in its own code page again; a binary column
  // cannot be edited in the grid and is left alone.
  ds->Last();
  grid->SetSelectedIndex(0);
  // Builds a new stream from the 16 header bytes, the 11 + 7 = 18 bytes of the first record and
  // the end byte. The exported null record is left out, so a single record arrives for the null
  // one.
  String second = v.substr(0, 16) + record.substr(0, 18) + String(1, '\0');
  TStringStream in(second);
  ImportDBGridEhFromStream(NewImporter<TDBGridEhImportAsVCLDBIF>, grid, &in, false);
  ds->Last();
  EXPECT_EQ(ds->FieldByName("Name")->AsString(), "中");
  EXPECT_TRUE(ds->FieldByName("Data")->IsNull());
}

// Records deleted since they were selected are left out of every walk.
TEST_F(ImportTest, SelectedRowsThatAreGoneAreSkipped) {
  Select({2, 4, 6});
  Grid->Selection()->ChangeKind(gstRecordBookmarks);
  DS->SetRecNo(4);
  DS->Delete();
  TStringStream s;
  ExportDBGridEhToStream(NewExporter<TDBGridEhExportAsText>, Grid, &s, false);
  // The deleted record leaves neither a blank line nor an error; the other two keep their order.
  EXPECT_EQ(s.DataString(), "Code\tAmount\tQty\r\nR02\t2\t20\r\nR06\t6\t60");
  DeleteGridSelection(Grid, false);
  // One record was deleted directly and the two surviving selected ones here: 12 - 1 - 2 = 9.
  EXPECT_EQ(DS->RecordCount(), 9);
  DS->First();
  EXPECT_EQ(Code(), "R01");
}

// Clearing selected columns asks under the option, as a block does.
TEST_F(ImportTest, ClearingColumnsAsksToo) {
  Grid->SetOptions(Grid->Options() + dgConfirmDelete);
  DS->SetRecNo(3);
  // Selects a whole column, so clearing it reaches every record while the data set has to come
  // back to the third.
  Grid->Selection()->ColumnSet()->ToggleColumn(AmountCol);
  ASSERT_EQ(Grid->Selection()->SelectionKind(), gstColumns);
  TDialogScript script;
  script.Button(mrOk);
  DeleteGridSelection(Grid, false);
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0].Text, "清除选择的单元?");
  EXPECT_EQ(DS->RecNo(), 3);
  // Only the amount is emptied; the first and last records show that the walk covered both ends.
  EXPECT_EQ(Rec(1), "R01//10");
  EXPECT_EQ(Rec(12), "R12//120");
}

TEST_F(ImportTest, EditActionsRunOnlyWhenTheGridOffersThem) {
  Grid->SetEditActions(TDBGridEhEditActions{geaCopyEh, geaSelectAllEh});
  Clipboard()->SetAsText("X\t1");
  // False means that the action was not run, and the clipboard text prepared above must not reach
  // the grid.
  EXPECT_FALSE(ExecuteGridEditAction(Grid, geaPasteEh));
  EXPECT_EQ(Rec(1), "R01/1/10");
  EXPECT_FALSE(ExecuteGridEditAction(Grid, geaDeleteEh));
  EXPECT_EQ(DS->RecordCount(), 12);
  EXPECT_TRUE(ExecuteGridEditAction(Grid, geaSelectAllEh));
  EXPECT_EQ(Grid->Selection()->SelectionKind(), gstAll);
  EXPECT_TRUE(ExecuteGridEditAction(Grid, geaCopyEh));
  String copied = Clipboard()->AsText();
  // Thirteen lines have only twelve breaks between them, as none follows the last record.
  EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 12) << "the title and twelve records";
  // The same call that was refused above now succeeds, so the set of offered actions alone made
  // the difference.
  Grid->SetEditActions(Grid->EditActions() + geaDeleteEh);
  EXPECT_TRUE(ExecuteGridEditAction(Grid, geaDeleteEh));
  EXPECT_TRUE(DS->IsEmpty());
}
