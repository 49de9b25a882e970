// The grid library's memory stream, property interceptors, platform wrappers and texts.
#include "data/ADODB.h"
#include "core/ClassBuilder.h"
#include "grid/GridConstsEh.h"
#include "GridPaintFixture.h"
#include "grid/GridUtilsEh.h"
#include "gui/Edit.h"
#include "core/SysUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

// ================================================================ memory stream

namespace {

// Counts the blocks the stream asks for.
class TCountingStream : public TMemoryStreamEh {
public:
  // Counts only the calls that end in a different capacity, so asking again for the present one
  // leaves it unchanged.
  int Reallocations = 0;

protected:
  // NewCapacity is passed by reference, so it is compared after the base call, when it holds
  // whatever the base settled on. The old capacity has to be read before that call.
  void* Realloc(Int64& NewCapacity) override {
    Int64 before = Capacity();
    void* p = TMemoryStreamEh::Realloc(NewCapacity);
    if (NewCapacity != before) ++Reallocations;
    return p;
  }
};

}  // namespace

struct GrowthCase {
  int HalfStep;  // 0: the default
  int Bytes;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name a failing case. The 4096
// printed for a zero half step has to match the default that
// DefaultStepIs8192AndACapacityEqualToTheSizeStaysExact checks.
void PrintTo(const GrowthCase& c, std::ostream* os) {
  *os << "half step " << (c.HalfStep ? c.HalfStep : 4096) << ", " << c.Bytes << " bytes";
}

class MemoryStreamGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(MemoryStreamGrowth, ByteByByteGrowthReallocatesOnlyAtStepBoundaries) {
  const GrowthCase c = GetParam();
  TCountingStream s;
  if (c.HalfStep) s.SetHalfMemoryDelta(c.HalfStep);
  // The stream is configured by half of its step: a half step of 100 makes the capacity grow in
  // steps of 200.
  const Int64 step = 2 * Int64(s.HalfMemoryDelta());
  std::set<Int64> capacities;
  for (int i = 0; i < c.Bytes; ++i) {
    Byte b = Byte(i);
    s.WriteBuffer(&b, 1);
    ASSERT_EQ(s.Capacity() % step, 0) << "after " << i + 1 << " bytes";
    ASSERT_GE(s.Capacity(), s.Size());
    // With the two checks above, the strict bound leaves one possible capacity, the smallest
    // multiple of the step that holds the data. At a half step of 1, one byte gives a capacity of
    // 2 and three bytes give 4.
    ASSERT_LT(s.Capacity() - s.Size(), step);
    capacities.insert(s.Capacity());
  }
  // Division rounded up: 1001 bytes in steps of 200 give (1001 + 199) / 200 = 6 blocks, while 8192
  // bytes in steps of 8192 give exactly 1.
  const int expected = int((c.Bytes + step - 1) / step);
  EXPECT_EQ(s.Reallocations, expected);
  // As many distinct capacities as reallocations means that each reallocation reached a new
  // capacity and none was visited twice.
  EXPECT_EQ(int(capacities.size()), expected);
  // The bytes survived every move of the block.
  for (int i = 0; i < c.Bytes; ++i) ASSERT_EQ(static_cast<Byte*>(s.Memory())[i], Byte(i));
}

// The sizes lie on both sides of a boundary: 3 * 8192 + 5 needs a fourth block for its last five
// bytes, while 8192 fills one block and must not ask for a second.
INSTANTIATE_TEST_SUITE_P(Steps, MemoryStreamGrowth,
                         ::testing::Values(GrowthCase{0, 3 * 8192 + 5}, GrowthCase{100, 1001}, GrowthCase{1, 9},
                                           GrowthCase{0, 8192}));

TEST(MemoryStreamEh, DefaultStepIs8192AndACapacityEqualToTheSizeStaysExact) {
  TMemoryStreamEh s;
  EXPECT_EQ(s.HalfMemoryDelta(), 4096);
  char data[10] = "123456789";
  s.WriteBuffer(data, 10);
  EXPECT_EQ(s.Capacity(), 8192);
  // A capacity equal to the size is the exception to the rounding: it gives 10 here, not 8192, and
  // the contents must survive the move to the smaller block.
  s.SetCapacity(s.Size());
  EXPECT_EQ(s.Capacity(), 10);
  EXPECT_EQ(std::memcmp(s.Memory(), data, 10), 0);
  // The eleventh byte no longer fits into the exact block of 10, so growth goes back to whole
  // steps.
  s.WriteBuffer(data, 1);
  EXPECT_EQ(s.Capacity(), 8192);
  s.SetCapacity(0);
  EXPECT_EQ(s.Capacity(), 0);
  EXPECT_EQ(s.Memory(), nullptr);
}

// ================================================================ interceptors

namespace {

class TTargetEh : public TPersistent {
  KELM_CLASS(TTargetEh, TPersistent)
};
// Never registered itself; it shows that an interceptor registered for an ancestor also serves
// derived classes.
class TTargetChildEh : public TTargetEh {
  KELM_CLASS(TTargetChildEh, TTargetEh)
};
// Shares only TPersistent with the registered target, so a lookup for it must find nothing.
class TOtherTargetEh : public TPersistent {
  KELM_CLASS(TOtherTargetEh, TPersistent)
};
class TFirstInterceptorEh : public TStoragePropertyInterceptor {
  KELM_CLASS(TFirstInterceptorEh, TStoragePropertyInterceptor)
public:
  using TStoragePropertyInterceptor::TStoragePropertyInterceptor;
};
class TSecondInterceptorEh : public TStoragePropertyInterceptor {
  KELM_CLASS(TSecondInterceptorEh, TStoragePropertyInterceptor)
public:
  using TStoragePropertyInterceptor::TStoragePropertyInterceptor;
};

}  // namespace

KELM_PUBLISH(TTargetEh) {}
KELM_PUBLISH(TTargetChildEh) {}
KELM_PUBLISH(TOtherTargetEh) {}
KELM_PUBLISH(TFirstInterceptorEh) {}
KELM_PUBLISH(TSecondInterceptorEh) {}

// The registrations are reached through free functions and outlast any object made here, so the
// test has to remove what it registered before it ends.
TEST(ReadPropertyInterceptors, ASecondRegistrationForATargetReplacesTheFirst) {
  TClass target = TTargetEh::StaticClass();
  RegisterReadPropertyInterceptor<TFirstInterceptorEh>(target);
  EXPECT_EQ(GetReadPropertyInterceptorClass(target), TFirstInterceptorEh::StaticClass());
  RegisterReadPropertyInterceptor<TSecondInterceptorEh>(target);
  EXPECT_EQ(GetReadPropertyInterceptorClass(target), TSecondInterceptorEh::StaticClass());

  // The replaced pair is gone: removing it changes nothing.
  UnregisterReadPropertyInterceptor(target, TFirstInterceptorEh::StaticClass());
  // Removal needs both the target and the interceptor class to match. Matching the target alone
  // would have dropped the second registration here.
  EXPECT_EQ(GetReadPropertyInterceptorClass(target), TSecondInterceptorEh::StaticClass());

  TTargetChildEh child;
  // The registration is for TTargetEh, yet the object is a TTargetChildEh, so the lookup has to
  // climb to the ancestor. The caller owns the interceptor it gets.
  std::unique_ptr<TStoragePropertyInterceptor> i(CreateReadPropertyInterceptor(&child));
  ASSERT_NE(i, nullptr);
  EXPECT_TRUE(i->Is<TSecondInterceptorEh>());
  EXPECT_EQ(i->Target(), &child);
  EXPECT_TRUE(i->NeedIntercept());

  TOtherTargetEh other;
  EXPECT_EQ(CreateReadPropertyInterceptor(&other), nullptr);

  UnregisterReadPropertyInterceptor(target, TSecondInterceptorEh::StaticClass());
  EXPECT_EQ(GetReadPropertyInterceptorClass(target), nullptr);
  EXPECT_EQ(CreateReadPropertyInterceptor(&child), nullptr);
}

TEST(ReadPropertyInterceptors, FormsHaveTheirInterceptorFromTheStart) {
  EXPECT_EQ(GetReadPropertyInterceptorClass(TForm::StaticClass()), TFormStoragePropertyInterceptor::StaticClass());
}

// Gives each test a form with known bounds. Every interceptor works on that form, which is why the
// tests hold theirs in locals that are destroyed before TearDown deletes it.
class FormInterceptor : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureGridTestApplication();
    Form = new TForm(nullptr);
    Form->SetBounds(10, 20, 300, 200);
  }
  void TearDown() override { delete Form; }
  // Each call creates a new interceptor, so nothing set through an earlier one carries over.
  std::unique_ptr<TStoragePropertyInterceptor> Interceptor() {
    return std::unique_ptr<TStoragePropertyInterceptor>(CreateReadPropertyInterceptor(Form));
  }
  TForm* Form = nullptr;
};

TEST_F(FormInterceptor, ReadsThePlacementLiveAndKeepsThePhysicalPlacementOfAnotherResolution) {
  auto i = Interceptor();
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(GetOrdProp(i.get(), "Left"), 10);
  // The form changes after the interceptor was created, so a getter that answered from a copy
  // taken at creation would still return 10 for Left.
  Form->SetBounds(15, 25, 320, 240);
  EXPECT_EQ(GetOrdProp(i.get(), "Left"), 15);
  EXPECT_EQ(GetOrdProp(i.get(), "Height"), 240);
  EXPECT_EQ(GetOrdProp(i.get(), "PixelsPerInch"), 96);

  // Stored at twice the screen's resolution.
  SetOrdProp(i.get(), "PixelsPerInch", 192);
  // These are pixels at 192 per inch and the screen has 96, so Readed() halves them: left 200
  // becomes 100, top 100 becomes 50, width 600 becomes 300 and height 400 becomes 200. That makes
  // the rectangle (100, 50) to (400, 250).
  SetOrdProp(i.get(), "Left", 200);
  SetOrdProp(i.get(), "Top", 100);
  SetOrdProp(i.get(), "Width", 600);
  SetOrdProp(i.get(), "Height", 400);
  i->Readed();
  EXPECT_EQ(Form->BoundsRect(), Rect(100, 50, 400, 250));
}

// A centred form would ignore a stored position, so reading one turns either centring mode into
// poDesigned. Reading only a size leaves the centring alone, and poDefaultPosOnly is kept even
// when a position was read.
TEST_F(FormInterceptor, AReadPositionOverridesScreenCentring) {
  struct Case {
    TPosition Position;
    bool PositionRead;
    TPosition Expected;
  } cases[] = {
      {poScreenCenter, true, poDesigned},
      {poDesktopCenter, true, poDesigned},
      {poScreenCenter, false, poScreenCenter},
      {poDefaultPosOnly, true, poDefaultPosOnly},
  };
  for (const Case& c : cases) {
    Form->SetPosition(c.Position);
    auto i = Interceptor();
    // Top alone is enough to count as a read position; Left is never set here.
    if (c.PositionRead) SetOrdProp(i.get(), "Top", 30);
    SetOrdProp(i.get(), "Width", 250);
    i->Readed();
    EXPECT_EQ(Form->Position(), c.Expected) << int(c.Position) << " read " << c.PositionRead;
    EXPECT_EQ(Form->Width(), 250);
  }
}

// ================================================================ wrappers

namespace {
// Its property is typed as a plain TComponent, so it can hold something that is not a data source,
// which the wrapper has to reject.
class TMasterHolderEh : public TComponent {
  KELM_CLASS(TMasterHolderEh, TComponent)
public:
  using TComponent::TComponent;
  TComponent* MasterSource() const { return FMaster; }
  void SetMasterSource(TComponent* v) { FMaster = v; }

private:
  TComponent* FMaster = nullptr;
};
}  // namespace

KELM_PUBLISH(TMasterHolderEh) { b.Prop("MasterSource", &TMasterHolderEh::MasterSource, &TMasterHolderEh::SetMasterSource); }

TEST(GridWrappers, DataSetOfADataSourcePropertyIsFoundOnlyThroughADataSource) {
  TComponent owner(nullptr);
  auto* query = new TADOQuery(&owner);
  auto* source = new TDataSource(&owner);
  source->SetDataSet(query);
  auto* holder = new TMasterHolderEh(&owner);

  EXPECT_EQ(DataSetOfDataSourcePropertyEh(holder, "MasterSource"), nullptr);  // empty
  holder->SetMasterSource(source);
  EXPECT_EQ(DataSetOfDataSourcePropertyEh(holder, "MasterSource"), query);
  // Property names are matched without regard to case.
  EXPECT_EQ(DataSetOfDataSourcePropertyEh(holder, "mastersource"), query);
  EXPECT_EQ(DataSetOfDataSourcePropertyEh(holder, "NoSuchProperty"), nullptr);
  EXPECT_EQ(DataSetOfDataSourcePropertyEh(holder, "Name"), nullptr);  // not a class property
  holder->SetMasterSource(query);  // a component, but not a data source
  EXPECT_EQ(DataSetOfDataSourcePropertyEh(holder, "MasterSource"), nullptr);
  EXPECT_EQ(DataSetOfDataSourcePropertyEh(nullptr, "MasterSource"), nullptr);

  // A detail query names its master through its published DataSource.
  auto* detail = new TADOQuery(&owner);
  detail->SetDataSource(source);
  EXPECT_EQ(DataSetOfDataSourcePropertyEh(detail, "DataSource"), query);
}

// Follows the convention of EM_GETLINE: the sender writes the buffer's size into its first word,
// and the receiver overwrites the buffer with text and returns the length.
TEST(GridWrappers, TextMessagesGetABufferWhoseFirstWordHoldsItsSize) {
  EnsureGridTestApplication();
  int sizeSeen = -1;
  HWND wnd = AllocateHWnd([&](TMessage& m) {
    // Other messages leave the buffer and the result untouched, which is what the WM_USER + 8 call
    // below depends on.
    if (m.Msg != WM_USER + 7) return;
    char* buffer = reinterpret_cast<char*>(m.LParam);
    Word size = 0;
    std::memcpy(&size, buffer, sizeof size);
    sizeSeen = size;
    const char text[] = "第二行 line";
    // The terminator is not copied, so the returned length alone marks the end of the text: three
    // Chinese characters of three bytes each and five ASCII bytes make 14.
    std::memcpy(buffer, text, sizeof text - 1);
    m.Result = LRESULT(sizeof text - 1);
  });
  EXPECT_EQ(SendGetTextMessageEh(wnd, WM_USER + 7, 1), "第二行 line");
  EXPECT_EQ(sizeSeen, 4096);
  // A window that copies nothing gives no text.
  EXPECT_EQ(SendGetTextMessageEh(wnd, WM_USER + 8, 0), "");
  DeallocateHWnd(wnd);
}

TEST(GridWrappers, EditSelectionsAreReadInCharacters) {
  EnsureGridTestApplication();
  TForm form(nullptr);
  TEdit* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetText("合同编号 A-17");
  edit->SetSelStart(2);
  // Five characters from position 2 end at 2 + 5 = 7, the end being exclusive. Counted in UTF-8
  // bytes the selection would start at 6, because two three-byte characters precede it.
  edit->SetSelLength(5);
  int start = -1, end = -1;
  GetEditSelectionEh(edit->Handle(), start, end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 7);
}

TEST_F(TGridPaintFixture, LogicalRectanglesConvertToDevicePointsAndPolygonsCopyTheirPoints) {
  // The viewport origin is added to each corner: (1, 2) becomes (8, -1) and (11, 22) becomes (18,
  // 19).
  SetViewportOrgEx(DC(), 7, -3, nullptr);
  TRect r = Rect(1, 2, 11, 22);
  EXPECT_TRUE(LPtoDPEh(DC(), r));
  EXPECT_EQ(r, Rect(8, -1, 18, 19));
  SetViewportOrgEx(DC(), 0, 0, nullptr);

  std::vector<TPoint> points{{0, 0}, {10, 0}, {0, 10}};
  HRGN rgn = CreatePolygonRgnEh(points, ALTERNATE);
  // The long side of the triangle runs along x + y = 10, so (2, 2) lies inside and (8, 8) outside,
  // although both are within its bounding box.
  EXPECT_TRUE(PtInRegion(rgn, 2, 2));
  EXPECT_FALSE(PtInRegion(rgn, 8, 8));
  DeleteObject(rgn);
  EXPECT_EQ(EmptyRectEh(), Rect(0, 0, 0, 0));
}

// GetClipRgn returns 1 when the context has a clip region and 0 when it has none. The scopes sit
// in inner blocks so that their destructors have run before the restored state is checked.
TEST_F(TGridPaintFixture, AClipScopeRestoresThePreviousClipOrNone) {
  // No clip before: none after.
  {
    TClipRectScopeEh clip(DC(), Rect(5, 5, 10, 10));
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(DC(), r), 1);
    DeleteObject(r);
  }
  // GetClipRgn copies into a region that already exists, so an empty one is created first; it is
  // used again for the second half.
  HRGN after = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(DC(), after), 0);

  HRGN before = CreateRectRgn(0, 0, 50, 40);
  // SelectClipRgn takes a copy, so this handle stays valid for the comparison at the end and still
  // has to be deleted here.
  SelectClipRgn(DC(), before);
  {
    TClipRectScopeEh clip(DC(), Rect(30, 30, 100, 100));
    TRect box;
    GetClipBox(DC(), &box);
    // The scope narrows the clip in force instead of replacing it: (30, 30, 100, 100) within (0,
    // 0, 50, 40) leaves (30, 30, 50, 40).
    EXPECT_EQ(box, Rect(30, 30, 50, 40));
  }
  ASSERT_EQ(GetClipRgn(DC(), after), 1);
  EXPECT_TRUE(EqualRgn(after, before));
  SelectClipRgn(DC(), nullptr);
  DeleteObject(before);
  DeleteObject(after);
}

TEST(GridStringHelpers, CompareAndMapCaseByCharacters) {
  struct Case {
    const char* A;
    const char* B;
    int TextSign;
    int StrSign;
  } cases[] = {
      // With regard to case, the first letter that differs in case alone decides: lower case first.
      {"abc中文", "ABC中文", 0, -1},
      {"Äpfel", "äPFEL", 0, 1},
      {"中", "丁", 1, 1},  // by reading: zhong after ding
      {"a", "ab", -1, -1},
  };
  // Only the sign of a comparison is checked, so results such as -1 and -32 count as the same
  // answer.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(AnsiCompareTextEh(c.A, c.B)), c.TextSign) << c.A << " " << c.B;
    EXPECT_EQ(sign(AnsiCompareStrEh(c.A, c.B)), c.StrSign) << c.A << " " << c.B;
  }
  // Case mapping has to reach letters beyond ASCII, such as ä, and leave characters without case
  // as they are.
  EXPECT_EQ(AnsiUpperCaseEh("äbc中"), "ÄBC中");
  EXPECT_EQ(AnsiLowerCaseEh("ÄBC中"), "äbc中");
}

TEST(GridTexts, FormatsTakeTheirArguments) {
  EXPECT_EQ(Format(SPageOfPagesEh, {3, 12}), "第 3 页，共 12 页");
  EXPECT_EQ(Format(STextNotFoundEh, {"合同"}), "字符串 \"合同\" 没有找到");
}
