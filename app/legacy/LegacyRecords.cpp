/*
 * Saves and loads contracts and the records that hang off them, driven by kind tables that name
 * the query, the database table and the columns. Values travel as one list, read by ReadLegacyRow
 * and written by PostValues. The saves convert their amounts first, so a bad number stops them
 * before a row is appended or edited. Lookups for duplicates, contract amounts and next codes
 * share Qry_Temp, so each replaces the result of the one before. An added record takes its
 * contract code from the current row of Qry_HT, which must therefore stand on the right contract.
 */
#include "app/legacy/LegacyRecords.h"

#include "app/SqlText.h"
#include "app/U_Data.h"
#include "app/legacy/LegacyRules.h"
#include "core/DateUtils.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "data/ADODB.h"

#include <algorithm>
#include <functional>

const char* const LegacyCodeRequiredText = "合同编号不能为空!";
const char* const LegacyDuplicateCodeText = "合同编号有重复!";

namespace {

using K = TLegacyValueKind;

// A name, a handler, a memo: the columns every record dialog has besides its own.
const TLegacyRecordKind kContract{
    "TFrm_Addht", "Qry_HT", "T_ht", "HTCode", "HT-", "新增合同信息", "编辑合同信息", "Edit_HTName", "合同名称不能为空!",
    "",
    {{"TypeCode", "HTType", K::TypeCode},
     {"Edit_project", "HTpoject", K::Text, true},
     {"Edit_HTName", "HTName", K::Text, true},
     {"Edit_htcode", "HTCode", K::Code, true},
     {"Edit_HTJF", "HTjf", K::Text, true},
     {"Edit_HTYF", "htyf", K::Text, true},
     {"Edit_DFQY", "HTDFQY", K::Text, true},
     {"Edit_WFQY", "HTWFQY", K::Text, true},
     {"QDDate", "qddate", K::Date},
     {"Combo_SP", "SPZT", K::Choice, true},
     {"BeginDate", "begindate", K::Date},
     {"EndDate", "enddate", K::Date},
     {"Edit_HTmoney", "HTmoney", K::Amount},
     {"Edit_HTYFK", "HTyfk", K::Amount},
     {"Edit_HTBZJBL", "BZBL", K::Amount},
     {"Edit_HTBZJ", "BZJ", K::Amount},
     {"Edit_HTprice", "HTprice", K::Amount},
     {"Edit_HTnumber", "HTnumber", K::Amount},
     // the two lists are cleared with the texts but stored as chosen
     {"Combo_ZFFS", "ZFFS", K::Text},
     {"Memo1", "Remark", K::Text, true},
     {"Combo_JKXZ", "JKXZ", K::Text}}};

// A kind with an empty code column and prefix also has no K::Code field; the two go together,
// because NewCode calls NextLegacyCode only when it finds such a field, and the statements built
// there need a column name.
const std::vector<TLegacyRecordKind> kRecords = {
    {"TFrm_htbg", "Qry_HTBG", "T_htBG", "BGcode", "BG-", "新增合同变更", "编辑合同变更", "Edit_bgName", "变更名称不能为空",
     "您确定要删除这条变更数据吗?",
     {{"Edit_bgName", "BGname", K::Text},
      {"Edit_bgcode", "BGcode", K::Code},
      {"DE_bgDate", "BGDate", K::Date},
      {"Edit_bgmoney", "BGmoney", K::Amount},
      {"Combo_qr", "QRzt", K::Choice},
      {"Memo1", "memo", K::Text},
      {"Combo_bgtype", "BGtype", K::Choice},
      {"Edit_jsr", "JSr", K::Text},
      {"Memo_yy", "BGyy", K::Text}}},
    {"TFrm_htbl", "Qry_htbl", "T_htBl", "blcode", "BL-", "新增合同报量", "编辑合同保量", "Edit_bLName", "报量名称不能为空",
     "您确定要删除这条报量数据吗?",
     {{"Edit_bLName", "blname", K::Text},
      {"Edit_blcode", "blcode", K::Code},
      {"DE_blDate", "blDate", K::Date},
      {"Edit_blmoney", "blmoney", K::Amount},
      {"Memo1", "memo", K::Text},
      {"Edit_jsr", "JSr", K::Text}}},
    {"TFrm_htsp", "Qry_htsp", "T_htsp", "SPcode", "SP-", "新增合同索赔", "编辑合同索赔", "Edit_spName", "索赔名称不能为空",
     "您确定要删除这条索赔数据吗?",
     {{"Edit_spName", "SPname", K::Text},
      {"Edit_spcode", "SPcode", K::Code},
      {"DE_spDate", "SPDate", K::Date},
      {"Edit_spmoney", "SPmoney", K::Amount},
      {"Combo_qr", "qrzt", K::Choice},
      {"Memo1", "memo", K::Text},
      {"Combo_sptype", "SPtype", K::Choice},
      {"Edit_jsr", "JSr", K::Text}}},
    {"TFrm_htjs", "Qry_htjs", "T_htJS", "JScode", "JS-", "新增合同结算", "编辑合同结算", "Edit_jsName", "结算名称不能为空",
     "您确定要删除这条结算数据吗?",
     {{"Edit_jsName", "JSname", K::Text},
      {"Edit_jscode", "JScode", K::Code},
      {"DE_jsDate", "jsDate", K::Date},
      {"Edit_jsmoney", "JSmoney", K::Amount},
      {"Memo1", "memo", K::Text},
      {"Edit_jsr", "JSr", K::Text}}},
    {"TFrm_htjh", "Qry_htjh", "T_HTfk", "", "", "新增付款计划", "编辑付款计划", "Edit_jhName", "计划名称不能为空",
     "您确定要删除这条付款计划数据吗?",
     {{"Edit_jhName", "jhname", K::Text},
      {"DE_zxDate", "ZXDate", K::Date},
      {"Edit_money", "jhmoney", K::Amount},
      {"Combo_zt", "Wczt", K::Choice},
      {"Memo1", "memo", K::Text}}},
    {"TFrm_htfk", "Qry_htfk", "T_HTfk1", "FKcode", "FK-", "新增合同付款", "编辑合同付款", "Edit_fkName", "付款名称不能为空",
     "您确定要删除这条合同付款数据吗?",
     {{"Edit_fkName", "fkname", K::Text},
      {"Edit_fkcode", "fkcode", K::Code},
      {"DE_fkDate", "fkDate", K::Date},
      {"Edit_fkmoney", "fkmoney", K::Amount},
      {"Edit_js", "jsmoney", K::Amount},
      {"Memo1", "memo", K::Text},
      {"Edit_jsr", "jsr", K::Text}}},
    {"TFrm_htwd", "Qry_htwd", "T_HTwd", "WDcode", "WD-", "新增合同文档", "编辑合同文档", "Edit_wdname", "文档名称不能为空",
     "您确定要删除这条合同文档数据吗?",
     {{"Edit_wdname", "wdname", K::Text},
      {"Edit_wdcode", "wdcode", K::Code},
      {"DE_bzDate", "bzDate", K::Date},
      {"Edit_wddx", "wddx", K::Text},
      {"Edit_bzcust", "bzcust", K::Text},
      {"TypeCode", "wdtype", K::TypeCode},
      // the path of the file chosen through the name's button (the dialog keeps it here; a
      // clear empties it with the name, so the next document does not take this one's file)
      {"Edit1", "wdlj", K::Text},
      {"Memo1", "memo", K::Text}}},
    {"TFrm_htskjh", "Qry_htskjh", "T_htsk", "", "", "新增收款计划", "编辑收款计划", "Edit_jhName", "计划名称不能为空",
     "您确定要删除这条收款计划数据吗?",
     {{"Edit_jhName", "jhname", K::Text},
      {"DE_zxDate", "ZXDate", K::Date},
      {"Combo_zt", "wczt", K::Choice},
      {"Edit_money", "money", K::Amount},
      {"Memo1", "memo", K::Text}}},
    {"TFrm_htsk", "Qry_htsk", "T_htsk1", "SKcode", "SK-", "新增合同收款", "编辑合同收款", "Edit_skName", "收款名称不能为空",
     "您确定要删除这条合同收款数据吗?",
     {{"Edit_skName", "skname", K::Text},
      {"Edit_skcode", "skcode", K::Code},
      {"DE_skDate", "skDate", K::Date},
      {"Edit_skmoney", "skmoney", K::Amount},
      {"Memo1", "memo", K::Text},
      {"Edit_jsr", "jsr", K::Text}}},
};

// The contract's six required fields in the order they are checked.
struct TRequired {
  const char* Control;
  const char* Message;
};
// Edit_TYPE is not in kContract's field list, so this check needs the controls' texts and could
// not be made from a TLegacyValues.
const TRequired kContractRequired[] = {
    {"Edit_project", "所属项目不能为空!"}, {"Edit_htcode", LegacyCodeRequiredText}, {"Edit_HTName", "合同名称不能为空!"},
    {"Edit_HTJF", "合同甲方不能为空!"},    {"Edit_HTYF", "合同乙方不能为空!"},   {"Edit_TYPE", "合同类别不能为空!"},
};

const char* const kDuplicateNameText = "合同名称有重复!";

// SaveLegacyContract trims name and code itself before looking for duplicates; both columns are
// marked Trimmed, so it compares exactly what is stored here.
String StoredText(const TLegacyValue& v) { return v.Field->Trimmed ? Trim(v.Text) : v.Text; }

// Writes every value into the row being appended or edited; Amounts are already converted,
// in the order of the amounts among Values.
void WriteValues(TDataSet* Data, const TLegacyValues& Values, const std::vector<double>& Amounts) {
  std::size_t amount = 0;
  for (const TLegacyValue& v : Values) {
    TField* f = Data->FieldByName(v.Field->Column);
    switch (v.Field->Kind) {
      case K::Date:
        // 0 is the mark for no date and is stored as NULL; ReadLegacyRow turns NULL back into 0.
        if (v.Date == 0) f->Clear();
        else f->SetAsDateTime(v.Date);
        break;
      case K::Amount:
        // The index moves on amount fields alone, just as ConvertLegacyAmounts collects them. For
        // a text, 12.5, a date and 3, Amounts is {12.5, 3} and the fourth value takes Amounts[1].
        // Both lists must come from the same Values.
        f->SetAsFloat(Amounts[amount++]);
        break;
      default:
        f->SetAsString(StoredText(v));
    }
  }
}

// Appends or edits, writes, posts; a failure leaves the query browsing as it was.
void PostValues(TDataSet* Data, int AddMode, const TLegacyValues& Values, const std::vector<double>& Amounts,
                const std::function<void()>& Extra) {
  // In an add the new row is in place before EditRecord is called; in an edit the target is the
  // row the query stands on.
  if (AddMode == 1) Data->Append();
  EditRecord(Data, [&] {
    WriteValues(Data, Values, Amounts);
    // Runs after the fields are set, so it can read them back: the payment's remainder is worked
    // out from the fkmoney just written.
    if (Extra) Extra();
  });
}

// Other contracts (not the one in edit) holding Column = Value.
bool ContractTaken(const String& Column, const String& Value, int AddMode) {
  TADOQuery* temp = Frm_Data->Qry_Temp;
  // Column goes into the statement as it stands, so it must be a constant column name; Value alone
  // is quoted by SqlStr.
  Frm_Data->OpenQuery(temp, "select * from t_ht where " + Column + "=" + SqlStr(Value));
  if (AddMode == 1 || temp->IsEmpty()) return !temp->IsEmpty();
  // In edit mode the contract's own row does not count: it is found by its stored code.
  String own = Frm_Data->Qry_HT->FieldByName("HTCode")->AsString();
  // Changing code A to B finds rows coded B, which differ from the own code A and count as taken.
  // Keeping A finds rows coded A, and the answer is false.
  for (temp->First(); !temp->Eof(); temp->Next())
    if (temp->FieldByName("HTCode")->AsString() != own) return true;
  return false;
}

// The amount of the stored contract Code; 0 when there is none.
double ContractAmount(const String& Code) {
  TADOQuery* temp = Frm_Data->Qry_Temp;
  Frm_Data->OpenQuery(temp, "select HTmoney from t_ht where HTCode=" + SqlStr(Code));
  return temp->IsEmpty() ? 0 : temp->Fields()->Fields(0)->AsFloat();
}

}  // namespace

const TLegacyRecordKind& LegacyContractKind() { return kContract; }
const std::vector<TLegacyRecordKind>& LegacyRecordKinds() { return kRecords; }

const TLegacyRecordKind* FindLegacyKind(const String& Window) {
  // The project kind is not among those searched, so TFrm_AddProject gives nullptr.
  if (SameText(Window, kContract.Window)) return &kContract;
  for (const TLegacyRecordKind& k : kRecords)
    if (SameText(Window, k.Window)) return &k;
  return nullptr;
}

TADOQuery* LegacyQuery(const TLegacyRecordKind& Kind) {
  // Found by component name in the data module. A name that matches nothing, or a component of
  // another class, raises instead of giving null, so callers use the result without a test.
  auto* q = dynamic_cast<TADOQuery*>(Frm_Data->FindComponent(Kind.Query));
  if (!q) throw Exception(String("数据模块没有查询 ") + Kind.Query);
  return q;
}

TADOQuery* OpenOnFirstUse(TADOQuery* Query, const String& Statement) {
  // An open query comes back with its rows and position untouched. A closed one keeps the
  // statement it already has; Statement goes in only when the SQL is blank.
  if (Query->Active()) return Query;
  if (Trim(Query->SQL()->Text()).empty()) Query->SQL()->Add(Statement);
  Query->Open();
  return Query;
}

TADOQuery* OpenLegacyQuery(const TLegacyRecordKind& Kind) {
  return OpenOnFirstUse(LegacyQuery(Kind), String("select * from ") + Kind.Table);
}

// ---------------------------------------------------------------- dated codes

String PadSerial(const String& Number) {
  // Pads to at least four digits: "7" becomes "0007", and "12345" stays as it is.
  String padded = Number;
  while (Length(padded) < 4) padded = "0" + padded;
  return padded;
}

Int64 SerialOfCode(const String& Code, const String& Stem) {
  // With the stem "S", the code "S-0012" gives 12. A code with another stem, or with a letter in
  // its serial, gives -1.
  String head = Stem + "-";
  // The <= also turns away a code that ends at the dash, so the serial below has at least one
  // character.
  if (Code.size() <= head.size() || !SameText(Code.substr(0, head.size()), head)) return -1;
  String serial = Code.substr(head.size());
  // Tested digit by digit because a conversion to an integer may also accept a sign or a
  // hexadecimal form. A run of digits too long for Int64 ends as -1 below.
  for (char c : serial)
    if (c < '0' || c > '9') return -1;
  Int64 value = 0;
  return TryStrToInt64(serial, value) ? value : -1;
}

String NextLegacyCode(const TLegacyRecordKind& Kind, TDateTime Today) {
  // Works in two steps: the greatest code of the day and a test that its successor is free, which
  // costs two small queries, then a walk through the day's codes if that does not settle it.
  String stem = String(Kind.Prefix) + FormatDateTime("yyyy-mm-dd", Today);
  String column = Kind.CodeColumn;
  TADOQuery* temp = Frm_Data->Qry_Temp;
  // The day's codes as a range of the code's index: every one starts with stem + "-", and "."
  // is the character after "-".
  String day = " from " + String(Kind.Table) + " where " + column + ">=" + SqlStr(stem + "-") + " and " + column +
               "<" + SqlStr(stem + ".");
  // A max without grouping returns one row even when the day has no codes; its value is then NULL
  // and reads as an empty text.
  Frm_Data->OpenQuery(temp, "select max(" + column + ")" + day);
  String last = temp->Fields()->Fields(0)->AsString();
  if (last.empty()) return stem + "-" + PadSerial("1");
  // Four-digit serials order as text. The last in text order is the largest unless the day
  // went past 9999 (10000 sorts before 9999) or a code typed by hand is no number; then, or
  // when the code after it is taken, every code of the day is looked at.
  Int64 largest = SerialOfCode(last, stem);
  // The length test demands the dash and exactly four digits. With "S-0041" and a typed "S-5", the
  // text maximum is "S-5"; its successor 0006 would fall behind 0041, so the short form is refused
  // and the walk below gives "S-0042".
  if (largest >= 0 && largest < 9999 && Length(last) == Length(stem) + 5) {
    String next = stem + "-" + PadSerial(IntToStr(largest + 1));
    Frm_Data->OpenQuery(temp, "select " + column + " from " + Kind.Table + " where " + column + "=" + SqlStr(next));
    if (temp->IsEmpty()) return next;
  }
  // Starting at 0 means the -1 of an unreadable code cannot win: a day with only such codes gets
  // serial 0001, and one with 9999 and 10000 gets 10001.
  largest = 0;
  Frm_Data->OpenQuery(temp, "select " + column + day);
  for (temp->First(); !temp->Eof(); temp->Next())
    largest = std::max(largest, SerialOfCode(temp->Fields()->Fields(0)->AsString(), stem));
  return stem + "-" + PadSerial(IntToStr(largest + 1));
}

// ---------------------------------------------------------------- values

const TLegacyValue* FindLegacyValue(const TLegacyValues& Values, const String& Column) {
  // The first match is returned as a pointer into Values, so it holds only while that list lives
  // and is not changed.
  for (const TLegacyValue& v : Values)
    if (v.Field && SameText(v.Field->Column, Column)) return &v;
  return nullptr;
}

std::vector<double> ConvertLegacyAmounts(const TLegacyValues& Values) {
  std::vector<double> amounts;
  for (const TLegacyValue& v : Values) {
    if (v.Field->Kind != K::Amount) continue;
    try {
      amounts.push_back(static_cast<double>(StrToFloat(v.Text)));
    } catch (const EConvertError& e) {
      // The control's name travels with the message, which lets the dialog put the focus on the
      // amount that failed. Conversion stops at the first bad one.
      throw ELegacyAmount(v.Field->Control, e.Message());
    }
  }
  return amounts;
}

void ClearLegacyValues(TLegacyValues& Values, TDateTime Today) {
  for (TLegacyValue& v : Values) {
    // Amounts, choices, the code and the category keep what Values holds; ClearFields relies on
    // this to bring back the ones first shown.
    if (v.Field->Kind == K::Text) v.Text.clear();
    else if (v.Field->Kind == K::Date) v.Date = DateOf(Today);
  }
}

TLegacyValues ReadLegacyRow(const std::vector<TLegacyField>& Fields, TDataSet* Data) {
  TLegacyValues values;
  for (const TLegacyField& field : Fields) {
    TLegacyValue v;
    // A pointer is kept, not a copy, so Fields must outlive the values; the callers here pass the
    // constant kind tables.
    v.Field = &field;
    TField* f = Data->FieldByName(field.Column);
    if (field.Kind == K::Date) v.Date = f->IsNull() ? 0 : f->AsDateTime();
    else if (field.Kind == K::Amount) v.Text = FloatToStr(f->AsFloat());
    else v.Text = f->AsString();
    values.push_back(v);
  }
  return values;
}

void WriteLegacyRow(TDataSet* Data, int AddMode, const TLegacyValues& Values) {
  // The plain save, with no duplicate check and no contract code filled in: SaveLegacyProject
  // makes its own checks before calling it.
  std::vector<double> amounts = ConvertLegacyAmounts(Values);
  PostValues(Data, AddMode, Values, amounts, nullptr);
}

void SaveLegacyRecord(const TLegacyRecordKind& Kind, int AddMode, const TLegacyValues& Values) {
  std::vector<double> amounts = ConvertLegacyAmounts(Values);
  TADOQuery* contract = Frm_Data->Qry_HT;
  if (AddMode == 1 && (!contract->Active() || contract->IsEmpty())) throw Exception("没有当前合同,不能添加记录!");
  TDataSet* data = LegacyQuery(Kind);
  bool payment = SameText(Kind.Window, "TFrm_htfk");
  PostValues(data, AddMode, Values, amounts, [&] {
    // Set on an add only. An edited record keeps the contract code stored in its row, even if
    // Qry_HT has since moved to another contract.
    if (AddMode == 1) data->FieldByName("HTCode")->SetAsString(contract->FieldByName("htCode")->AsString());
    // The contract's amount less this one payment: the payment's contract, which for an
    // edited payment is its own.
    if (payment) {
      double total = contract->FieldByName("HTmoney")->AsFloat();
      if (AddMode != 1) total = ContractAmount(data->FieldByName("HTCode")->AsString());
      // Earlier payments are not counted: on a contract of 1000, a payment of 300 stores 700, and
      // a later one of 200 stores 800, not 500.
      data->FieldByName("wfmoney")->SetAsFloat(total - data->FieldByName("fkmoney")->AsFloat());
    }
  });
}

// ---------------------------------------------------------------- the contract

void CheckLegacyContract(const std::function<String(const String& Control)>& TextOf) {
  // Stops at the first blank control, so the order of the table decides which message appears.
  // Text made of blanks counts as empty, unlike in the record dialogs' name check.
  // SaveLegacyContract does not repeat this, so the check has to come before it.
  for (const TRequired& r : kContractRequired)
    if (Trim(TextOf(r.Control)).empty()) throw ELegacyCheck(r.Control, r.Message);
}

void SaveLegacyContract(int AddMode, const TLegacyValues& Values) {
  std::vector<double> amounts = ConvertLegacyAmounts(Values);
  // HTName and HTCode must both be among Values, as the pointers found are used straight away;
  // kContract lists both.
  String name = Trim(FindLegacyValue(Values, "HTName")->Text);
  String code = Trim(FindLegacyValue(Values, "HTCode")->Text);
  // The name is compared on an add only, the code in both modes.
  if (AddMode == 1 && ContractTaken("HTName", name, AddMode)) throw ELegacyCheck("Edit_HTName", kDuplicateNameText);
  if (ContractTaken("HTCode", code, AddMode)) throw ELegacyCheck("Edit_htcode", LegacyDuplicateCodeText);
  TADOQuery* contract = Frm_Data->Qry_HT;
  if (AddMode == 1) {
    if (!contract->Active()) Frm_Data->OpenQuery(contract, "select * from T_ht");
    PostValues(contract, AddMode, Values, amounts, nullptr);
    return;
  }
  // Has to be read before PostValues writes the new code over it, as it is the only link to the
  // records stored under the old one.
  String oldCode = contract->FieldByName("HTCode")->AsString();
  bool moved = oldCode != code;
  // One transaction for both steps: records moved to the new code while the contract kept the old
  // one would no longer belong to it.
  Frm_Data->RunInTransaction([&] {
    if (moved) MoveLegacyRecords(oldCode, code);
    PostValues(contract, AddMode, Values, amounts, nullptr);
  });
  // Comes after the transaction, once the records stand under the new code. With an unchanged code
  // nothing was moved and the queries are left alone.
  if (moved) RefreshLegacyRecordQueries();
}
