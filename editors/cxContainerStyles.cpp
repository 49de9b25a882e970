// Container styles: resolving values through the controller chain and the defaults, the
// writers, change notification, assignment and streaming; the style set; the controllers.
#include "editors/cxContainerStyles.h"

#include "core/ClassBuilder.h"
#include "core/FilerBase.h"
#include "core/Reader.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/Writer.h"
#include "gui/Application.h"

#include <algorithm>

namespace {

// The last controller of a chain, made on first demand by StandardStyleController. A constructor
// sets it and the controller's own destructor clears it, so it never has to be reset elsewhere.
// StyleController() shows it to callers as null.
TcxStyleController* gStandard = nullptr;

// The index is the style value itself: ValueSlotName reads the table by value, and FindStyleValue
// returns the index it matched. Reordering an entry would attach names to the wrong values.
const char* const kValueNames[10] = {"BorderColor", "BorderStyle", "Color",    "Edges",     "Font",
                                     "HotTrack",    "Shadow",      "TextColor", "TextStyle", "TransparentBorder"};

// A focused or hot style's border when the normal style hot-tracks.
TcxContainerBorderStyle HotBorderStyle(TcxContainerBorderStyle B) {
  // Moves up one step only and is applied to the normal style's border, not to its own result:
  // single gives thick, flat gives 3D, and neither goes further.
  switch (B) {
    case cbsNone: return cbsFlat;
    case cbsSingle: return cbsThick;
    case cbsFlat: return cbs3D;
    default: return B;  // thick, 3D, ultra-flat and Office 2003 stay
  }
}

// A chain of controllers is short; a longer walk means the chain loops.
constexpr int kMaxChain = 64;

// Counts every change to any style or controller link; lookups cached under an older
// count are looked up again. Starts at 1, so an empty cache entry (0) is never current.
unsigned gGeneration = 1;
// Must run after every change of an assigned bit or a controller link, since AssignedSource caches
// pointers to styles and also the answer that there is none. The wrap to 0 is skipped because 0
// marks an empty entry.
void StylesChanged() {
  if (++gGeneration == 0) gGeneration = 1;
}

}  // namespace

KELM_PUBLISH(TcxContainerStyle) { Published(b); }

// ---------------------------------------------------------------- life

TcxContainerStyle::TcxContainerStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyle* AParentStyle,
                                     TcxContainerCondition AState)
    : FDirectAccessMode(ADirectAccessMode), FOwner(AOwner), FState(AState) {
  // Null when the owner is not a container, so each reader of the container has to test for that.
  FOwnerContainer = dynamic_cast<IcxStyleContainer*>(AOwner);
  if (AState != ccNormal) FParentStyle = AParentStyle;
  // These four values count as assigned from the start in direct access mode, where the style
  // holds plain fields and does not follow a controller.
  if (FDirectAccessMode) FAssignedValues = TcxContainerStyleValues{csvColor, csvFont, csvTextColor, csvTextStyle};
  // Only a normal style outside direct access mode owns a font. The other three reach it through
  // BaseStyle(), and a direct access style merely points at a font given to it.
  if (IsBaseStyle() && !FDirectAccessMode) {
    FFont = new TFont;
    FOwnsFont = true;
    FFont->SetOnChange(TNotifyEvent(this, &TcxContainerStyle::FontChanged));
  }
  FVisibleFont = std::make_unique<TFont>();
  if (IsBaseStyle()) {
    FLookAndFeel = std::make_unique<TcxLookAndFeel>(this);
    FLookAndFeel->SetOnChanged(
        TcxLookAndFeelChangedEvent::Lambda([this](TcxLookAndFeel*, TcxLookAndFeelValues) { Changed(); }));
    // Has to come after the font and the look and feel exist: joining a controller sets the look
    // and feel's master and then refreshes the font from the controller chain. OnChanged is still
    // unset, so nobody is notified.
    SetStyleController(GetFallbackController());
  }
}

TcxContainerStyle::~TcxContainerStyle() {
  // Lookups cached in other styles may point at this one, so they are made stale before anything
  // is freed.
  StylesChanged();
  FDestroying = true;
  // Leaving the controller clears the master of this style's look and feel, so it must happen
  // before that object is destroyed. FDestroying, set above, keeps OnChanged quiet if this causes
  // a change.
  if (IsBaseStyle() && FStyleController) FStyleController->RemoveListener(this);
  FLookAndFeel.reset();
  FVisibleFont.reset();
  if (FOwnsFont) delete FFont;
}

IcxStyleContainer* TcxContainerStyle::OwnerContainer() const { return FOwnerContainer; }

// The controller link is kept on the normal style alone; the focused, hot and disabled styles
// share it.
TcxStyleController* TcxContainerStyle::ControllerOfBase() const { return BaseStyle()->FStyleController; }

TcxStyleController* TcxContainerStyle::GetFallbackController() { return StandardStyleController(); }

// ---------------------------------------------------------------- lookup

const TcxContainerStyle* TcxContainerStyle::AssignedSource(TcxContainerStyleValue V) const {
  // Values from 0 to 15 have a cache slot; others are searched for each time. A null result is
  // cached as well, so a value assigned nowhere does not cost a walk of the chain on each read.
  TSourceCache* cached = V >= 0 && V < 16 ? &FSources[V] : nullptr;
  if (cached && cached->Generation == gGeneration) return cached->Source;
  const TcxContainerStyle* found = FindAssignedSource(V);
  if (cached) *cached = {found, gGeneration};
  return found;
}

const TcxContainerStyle* TcxContainerStyle::FindAssignedSource(TcxContainerStyleValue V) const {
  // Own value first, then each controller up the chain, asking there for the style of the same
  // condition. For a hot style's colour this means the own hot style, the controller's hot style,
  // then the next controller's. A colour set on a normal style is not found here; it reaches the
  // hot style through DefaultColor.
  const TcxContainerStyle* s = Holder(V);
  if (s->AssignedValues().Contains(V)) return s;
  TcxStyleController* c = s->ControllerOfBase();
  for (int i = 0; c && i < kMaxChain; ++i) {
    const TcxContainerStyle* cs = c->Styles(FState)->Holder(V);
    if (cs->FAssignedValues.Contains(V)) return cs;
    c = cs->ControllerOfBase();
  }
  return nullptr;
}

void TcxContainerStyle::SetValueBit(TcxContainerStyleValue V) {
  // Only marks the value and makes cached lookups stale. It does not notify, so writers call
  // Changed afterwards.
  FAssignedValues += V;
  StylesChanged();
}

bool TcxContainerStyle::IsStyleValueAssigned(TcxContainerStyleValue Value) const { return AssignedSource(Value) != nullptr; }

TcxContainerStyleValues TcxContainerStyle::AssignedValues() const {
  // A direct access style reports all slots as assigned, which makes a lookup stop at the style
  // itself. Code that needs the values really set reads FAssignedValues.
  if (!FDirectAccessMode) return FAssignedValues;
  TcxContainerStyleValues all;
  for (int v = 0; v < ValueSlotCount(); ++v) all += v;
  return all;
}

TcxContainerStyleValues TcxContainerStyle::GetBaseOnlyValues() const {
  // These values are shared by all four conditions. Their setters forward to the normal style, and
  // IsValueStoredForState keeps them out of the other styles' streams.
  return TcxContainerStyleValues{csvEdges, csvFont, csvHotTrack, csvShadow, csvTransparentBorder};
}

bool TcxContainerStyle::ValueSlotName(int Index, String& Name) const {
  if (Index < 0 || Index >= 10) {
    Name.clear();
    return false;
  }
  Name = kValueNames[Index];
  return true;
}

bool TcxContainerStyle::FindStyleValue(const String& Name, TcxContainerStyleValue& Value) const {
  String n;
  // The comparison ignores case. Value is left untouched when no name matches, so callers must
  // check the result.
  for (int v = 0; v < ValueSlotCount(); ++v)
    if (ValueSlotName(v, n) && SameText(n, Name)) {
      Value = v;
      return true;
    }
  return false;
}

bool TcxContainerStyle::HasBorder() const { return IsBaseStyle() ? true : BaseStyle()->HasBorder(); }

// ---------------------------------------------------------------- readers

TColor TcxContainerStyle::BorderColor() const {
  if (FDirectAccessMode) return clDefault;
  if (const TcxContainerStyle* s = AssignedSource(csvBorderColor)) return s->FBorderColor;
  return DefaultBorderColor();
}

TcxContainerBorderStyle TcxContainerStyle::BorderStyle() const {
  // Tests FAssignedValues rather than AssignedValues(), which would claim the value is set in
  // direct access mode even when it is not.
  if (FDirectAccessMode) return FAssignedValues.Contains(csvBorderStyle) ? FBorderStyle : DefaultBorderStyle();
  if (const TcxContainerStyle* s = AssignedSource(csvBorderStyle)) return s->FBorderStyle;
  return DefaultBorderStyle();
}

TColor TcxContainerStyle::Color() const {
  if (FDirectAccessMode) return FColor;
  TColor parent;
  // For a normal style the parent's colour wins even over an assigned one while the container
  // follows its parent. GetPaintColor uses the opposite order.
  if (IsBaseStyle())
    if (IcxStyleContainer* c = OwnerContainer(); c && c->StyleParentColor() && c->ParentColorOf(parent)) return parent;
  if (const TcxContainerStyle* s = AssignedSource(csvColor)) return s->FColor;
  return DefaultColor();
}

TColor TcxContainerStyle::GetPaintColor() const {
  if (FDirectAccessMode) return FColor;
  // An assigned colour comes before the parent's here. With red assigned and parent colour on,
  // Color() gives the parent's colour while this gives red. The parent is asked only for a normal
  // style that does not run in place.
  if (const TcxContainerStyle* s = AssignedSource(csvColor)) return s->FColor;
  if (!IsBaseStyle()) return DefaultColor();
  TColor parent;
  if (IcxStyleContainer* c = OwnerContainer();
      c && !c->RunsInPlace() && c->StyleParentColor() && c->ParentColorOf(parent))
    return parent;
  return DefaultColor();
}

TcxBorders TcxContainerStyle::Edges() const {
  if (FDirectAccessMode) return {};
  if (const TcxContainerStyle* s = AssignedSource(csvEdges)) return s->FEdges;
  // Edges belong to the normal style, so the default is asked there too. Hot tracking, shadow and
  // transparent border do the same.
  return BaseStyle()->DefaultEdges();
}

TFont* TcxContainerStyle::Font() const { return BaseStyle()->FFont; }

bool TcxContainerStyle::HotTrack() const {
  if (FDirectAccessMode) return FAssignedValues.Contains(csvHotTrack) ? FHotTrack : DefaultHotTrack();
  if (const TcxContainerStyle* s = AssignedSource(csvHotTrack)) return s->FHotTrack;
  return BaseStyle()->DefaultHotTrack();
}

TcxLookAndFeel* TcxContainerStyle::LookAndFeel() const { return BaseStyle()->FLookAndFeel.get(); }

bool TcxContainerStyle::Shadow() const {
  if (FDirectAccessMode) return false;
  if (const TcxContainerStyle* s = AssignedSource(csvShadow)) return s->FShadow;
  return BaseStyle()->DefaultShadow();
}

TcxStyleController* TcxContainerStyle::StyleController() const {
  TcxStyleController* c = ControllerOfBase();
  // Hiding the standard controller makes "none chosen" read as null, so it is neither streamed by
  // StyleControllerStored nor handed over by Assign as an explicit choice.
  return c == gStandard ? nullptr : c;
}

TColor TcxContainerStyle::TextColor() const {
  if (FDirectAccessMode) return FTextColor;
  if (const TcxContainerStyle* s = AssignedSource(csvTextColor)) return s->FTextColor;
  return DefaultTextColor();
}

TFontStyles TcxContainerStyle::TextStyle() const {
  if (FDirectAccessMode) return FFont ? FFont->Style() : TFontStyles{};
  if (const TcxContainerStyle* s = AssignedSource(csvTextStyle)) return s->FTextStyle;
  return DefaultTextStyle();
}

bool TcxContainerStyle::TransparentBorder() const {
  if (FDirectAccessMode) return true;
  if (const TcxContainerStyle* s = AssignedSource(csvTransparentBorder)) return s->FTransparentBorder;
  return BaseStyle()->DefaultTransparentBorder();
}

TFont* TcxContainerStyle::VisibleFont() {
  // The copy comes first because it would overwrite the colour and style set after it. The style
  // owns the returned font and refills the same object on each call, so a caller should not keep
  // it as a snapshot.
  if (TFont* f = Font()) FVisibleFont->Assign(f);
  FVisibleFont->SetColor(TextColor());
  FVisibleFont->SetStyle(TextStyle());
  return FVisibleFont.get();
}

// ---------------------------------------------------------------- defaults

TColor TcxContainerStyle::DefaultBorderColor() const {
  switch (FState) {
    case ccNormal: return clWindowFrame;
    case ccDisabled: return clBtnShadow;
    // Focused and hot styles take the normal style's resolved colour, including one that came from
    // a controller.
    default: return BaseStyle()->BorderColor();
  }
}

TcxContainerBorderStyle TcxContainerStyle::DefaultBorderStyle() const {
  if (IsBaseStyle()) {
    switch (LookAndFeel()->Kind()) {
      case lfFlat: return cbsFlat;
      case lfStandard: return cbs3D;
      case lfOffice11: return cbsOffice11;
      default: return cbsUltraFlat;
    }
  }
  const TcxContainerBorderStyle b = BaseStyle()->BorderStyle();
  // With hot tracking on, a flat normal border becomes 3D when focused or hot, while a 3D one
  // stays 3D. A disabled style keeps the normal border unchanged.
  return FState != ccDisabled && BaseStyle()->HotTrack() ? HotBorderStyle(b) : b;
}

TColor TcxContainerStyle::DefaultColor() const {
  IcxStyleContainer* c = OwnerContainer();
  if (IsBaseStyle()) return !c || c->IsDefaultParentColor() ? clBtnFace : clWindow;
  // A disabled style in such a container turns to the button face even if the normal style has its
  // own colour: with red assigned to the normal style, hot and focused show red, disabled shows
  // clBtnFace.
  if (FState == ccDisabled && c && !c->IsDefaultParentColor()) return clBtnFace;
  return BaseStyle()->Color();
}

TColor TcxContainerStyle::DefaultTextColor() const {
  switch (FState) {
    case ccNormal: return Font() ? Font()->Color() : clWindowText;
    case ccDisabled: return clBtnShadow;
    default: return BaseStyle()->TextColor();
  }
}

TFontStyles TcxContainerStyle::DefaultTextStyle() const {
  if (FState == ccNormal) return Font() ? Font()->Style() : TFontStyles{};
  return BaseStyle()->TextStyle();
}

// ---------------------------------------------------------------- writers

void TcxContainerStyle::SetBorderColor(TColor Value) {
  // The bit is tested along with the value because writing a value equal to the field's present
  // content must still assign it; otherwise the style would go on following its controller. The
  // other writers keep the same rule.
  if (FAssignedValues.Contains(csvBorderColor) && FBorderColor == Value) return;
  FBorderColor = Value;
  SetValueBit(csvBorderColor);
  Changed();
}

void TcxContainerStyle::SetBorderStyle(TcxContainerBorderStyle Value) {
  if (FAssignedValues.Contains(csvBorderStyle) && FBorderStyle == Value) return;
  FBorderStyle = Value;
  SetValueBit(csvBorderStyle);
  Changed();
}

void TcxContainerStyle::SetColor(TColor Value) {
  if (FAssignedValues.Contains(csvColor) && FColor == Value) return;
  FColor = Value;
  SetValueBit(csvColor);
  Changed();
}

void TcxContainerStyle::SetTextColor(TColor Value) {
  if (FAssignedValues.Contains(csvTextColor) && TextColor() == Value) return;
  FTextColor = Value;
  SetValueBit(csvTextColor);
  Changed();
}

void TcxContainerStyle::SetTextStyle(TFontStyles Value) {
  if (FAssignedValues.Contains(csvTextStyle) && TextStyle() == Value) return;
  FTextStyle = Value;
  SetValueBit(csvTextStyle);
  Changed();
}

void TcxContainerStyle::SetEdges(TcxBorders Value) {
  // Forwarded so the value and its bit live in one place, the normal style, whichever of the four
  // styles it is set through.
  if (!IsBaseStyle()) return BaseStyle()->SetEdges(Value);
  if (FAssignedValues.Contains(csvEdges) && FEdges == Value) return;
  FEdges = Value;
  SetValueBit(csvEdges);
  Changed();
}

void TcxContainerStyle::SetHotTrack(bool Value) {
  if (!IsBaseStyle()) return BaseStyle()->SetHotTrack(Value);
  if (FAssignedValues.Contains(csvHotTrack) && FHotTrack == Value) return;
  FHotTrack = Value;
  SetValueBit(csvHotTrack);
  Changed();
}

void TcxContainerStyle::SetShadow(bool Value) {
  if (!IsBaseStyle()) return BaseStyle()->SetShadow(Value);
  if (FAssignedValues.Contains(csvShadow) && FShadow == Value) return;
  FShadow = Value;
  SetValueBit(csvShadow);
  Changed();
}

void TcxContainerStyle::SetTransparentBorder(bool Value) {
  if (!IsBaseStyle()) return BaseStyle()->SetTransparentBorder(Value);
  if (FAssignedValues.Contains(csvTransparentBorder) && FTransparentBorder == Value) return;
  FTransparentBorder = Value;
  SetValueBit(csvTransparentBorder);
  Changed();
}

void TcxContainerStyle::SetFont(TFont* Value) {
  if (FDirectAccessMode) {
    // Only the pointer is kept, so the font must outlive its use by this style.
    FFont = Value;
    return;
  }
  if (!IsBaseStyle()) return BaseStyle()->SetFont(Value);
  ++FFontLockCount;
  // A null font leaves the present one unchanged, yet the font still counts as assigned afterwards
  // and stops following the controller.
  if (Value) FFont->Assign(Value);
  --FFontLockCount;
  SetValueBit(csvFont);
  Changed();
}

void TcxContainerStyle::SetAssignedValues(TcxContainerStyleValues Value) {
  if (FAssignedValues == Value) return;
  FAssignedValues = Value;
  // Must precede UpdateFont, which looks up the font's source and would otherwise get an answer
  // cached under the old bits. If csvFont was cleared, UpdateFont then fetches the font from the
  // controller chain.
  StylesChanged();
  if (IsBaseStyle()) UpdateFont();
  Changed();
}

void TcxContainerStyle::SetLookAndFeel(TcxLookAndFeel* Value) { LookAndFeel()->Assign(Value); }

void TcxContainerStyle::SetStyleController(TcxStyleController* Value) {
  if (!IsBaseStyle()) return BaseStyle()->SetStyleController(Value);
  // The standard controller's own styles end every chain and therefore take no controller.
  if (gStandard && FOwner == gStandard) return;
  // Null means the fallback, so removing a controller returns the style to the fallback's values.
  if (!Value) Value = GetFallbackController();
  // Refused when it would close a loop: this style is the normal style of a controller up
  // the new controller's chain.
  TcxStyleController* c = Value;
  // Example: controller B's normal style follows controller A. Giving A's normal style the
  // controller B walks from B to A, meets this style and stops with nothing changed. Without the
  // check, chain lookups would go round until kMaxChain.
  for (int i = 0; c && i < kMaxChain; ++i) {
    if (c->Style() == this) return;
    c = c->Style()->FStyleController;
  }
  if (c) return;  // a loop elsewhere in the chain
  if (Value == FStyleController) return;
  if (FStyleController) FStyleController->RemoveListener(this);
  StylesChanged();
  FStyleController = Value;
  if (Value) Value->AddListener(this);  // a style may have no fallback (edit styles in place)
  ControllerChanged(Value);
}

// ---------------------------------------------------------------- changes

void TcxContainerStyle::Changed() {
  // The generation moves at once, even inside an update, so reads between BeginUpdate and
  // EndUpdate already see new values; only the notification waits.
  StylesChanged();
  FModified = true;
  CheckChanges();
}

void TcxContainerStyle::CheckChanges() {
  if (!FModified || FUpdateCount != 0) return;
  // Cleared before the call so that a change made by the handler itself is noticed and reported.
  // Several changes inside one update end in a single OnChanged.
  FModified = false;
  if (!FDestroying && !FDirectAccessMode && OnChanged) OnChanged(this);
}

void TcxContainerStyle::EndUpdate() {
  // A surplus EndUpdate cannot take the count below zero, which would block notifications.
  if (FUpdateCount > 0) --FUpdateCount;
  CheckChanges();
}

void TcxContainerStyle::ControllerChanged(TcxStyleController*) {
  // Other values are looked up on reading, but the font is a copy held in FFont, so it must be
  // refreshed before listeners are told.
  UpdateFont();
  Changed();
}

void TcxContainerStyle::ControllerFreeNotification(TcxStyleController* AController) {
  if (AController == ControllerOfBase()) SetStyleController(nullptr);
}

void TcxContainerStyle::FontChanged(TObject*) {
  // Changing a property of the font directly, such as its size, assigns the font. The lock tells
  // the style's own copying apart from such an edit; the change is reported in both cases.
  if (FFontLockCount == 0) SetValueBit(csvFont);
  Changed();
}

void TcxContainerStyle::ResetFont(TFont* F) {
  TFont plain;
  F->Assign(&plain);
}

void TcxContainerStyle::UpdateFont() {
  if (!IsBaseStyle()) return BaseStyle()->UpdateFont();
  if (FDirectAccessMode || FAssignedValues.Contains(csvFont) || !FFont) return;
  // Without the lock, copying the controller's font would mark it as assigned, and this style
  // would ignore later font changes in the controller.
  ++FFontLockCount;
  if (const TcxContainerStyle* s = AssignedSource(csvFont)) {
    if (s->Font()) FFont->Assign(s->Font());
  } else if (IcxStyleContainer* c = OwnerContainer(); !c || !c->StyleParentFont()) {
    ResetFont(FFont);
  }
  --FFontLockCount;
}

// ---------------------------------------------------------------- assign and defaults

void TcxContainerStyle::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TcxContainerStyle*>(Source);
  if (!src) return TPersistent::Assign(Source);
  BeginUpdate();
  if (IsBaseStyle()) {
    // Switching the controller may refill FFont through UpdateFont, so it precedes the copying
    // below, whose font then stands.
    SetStyleController(src->StyleController());
    LookAndFeel()->Assign(src->LookAndFeel());
  }
  FBorderColor = src->FBorderColor;
  FBorderStyle = src->FBorderStyle;
  FEdges = src->FEdges;
  FHotTrack = src->FHotTrack;
  FShadow = src->FShadow;
  FTransparentBorder = src->FTransparentBorder;
  FColor = src->FColor;
  if (FDirectAccessMode) {
    // A direct access style shares the source's font object instead of copying it, so it depends
    // on that font staying alive.
    FFont = src->Font();
    FTextColor = src->TextColor();
  } else {
    if (IsBaseStyle() && src->Font()) {
      ++FFontLockCount;
      FFont->Assign(src->Font());
      if (src->FDirectAccessMode) FFont->SetColor(src->TextColor());
      --FFontLockCount;
    }
    // The resolved values are taken, not the source's fields, which may be stale when the value
    // comes from a controller. Whether they are used still depends on the bits copied below.
    FTextColor = src->TextColor();
    FTextStyle = src->TextStyle();
  }
  // Replaces the bits set so far, so what was unassigned in the source is unassigned here too.
  // Changed then makes cached lookups stale.
  FAssignedValues = src->FAssignedValues;
  Changed();
  EndUpdate();
}

void TcxContainerStyle::RestoreDefaults() {
  BeginUpdate();
  SetAssignedValues({});
  IcxStyleContainer* c = OwnerContainer();
  if (IsBaseStyle()) {
    LookAndFeel()->ResetAssignedValues();
    if (c) {
      c->SetStyleParentColor(false);
      c->SetStyleParentFont(true);
    } else if (!FDirectAccessMode && FFont) {
      ++FFontLockCount;
      ResetFont(FFont);
      --FFontLockCount;
    }
  }
  if (c && c->IsDefaultParentColor()) {
    TcxStyleController* controller = ControllerOfBase();
    // The container returns to its parent's colour only if no controller up the chain assigns a
    // colour, since parent colour would hide that one in Color().
    if (!controller || !controller->Style()->IsStyleValueAssigned(csvColor)) c->SetStyleParentColor(true);
  }
  EndUpdate();
}

// ---------------------------------------------------------------- streaming

bool TcxContainerStyle::IsValueStoredForState(const String& Name) const {
  if (SameText(Name, "LookAndFeel") || SameText(Name, "StyleController")) return false;
  TcxContainerStyleValue v;
  // A name outside the value table, such as a property added by a descendant, is treated as
  // stored.
  if (!FindStyleValue(Name, v)) return true;
  return !GetBaseOnlyValues().Contains(v);
}

bool TcxContainerStyle::Stored(TcxContainerStyleValue V, const char* Name) const {
  if (!FAssignedValues.Contains(V)) return false;
  // With a container, an assigned value must pass three tests: not a shared value on a non-normal
  // style, not in the container's unstored set, and accepted by the container for this name. A
  // style without a container, such as a controller's, stores whatever is assigned.
  if (IcxStyleContainer* c = OwnerContainer()) {
    if (!IsBaseStyle() && !IsValueStoredForState(Name)) return false;
    if (c->UnstoredStyleValues().Contains(V)) return false;
    return c->IsStyleValueStored(const_cast<TcxContainerStyle*>(this), Name);
  }
  return true;
}

bool TcxContainerStyle::StyleControllerStored() const { return IsBaseStyle() && StyleController() != nullptr; }

void TcxContainerStyle::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  Filer->DefineProperty(
      "IsFontAssigned",
      [this](TReader* r) {
        r->ReadBoolean();  // the value itself says nothing: its presence does
        // Goes to the normal style, which holds the font and its bit. Only the bit is set; the
        // font's own properties are not touched.
        BaseStyle()->SetValueBit(csvFont);
      },
      [](TWriter* w) { w->WriteBoolean(true); }, FontStored());
}

// ---------------------------------------------------------------- TcxContainerStyles

TcxContainerStyles::TcxContainerStyles(TPersistent* AOwner, TcxContainerStyleClass AStyleClass) {
  // Made first because the other three receive it as their parent style.
  FStyles[ccNormal].reset(AStyleClass(AOwner, false, nullptr, ccNormal));
  for (TcxContainerCondition c : {ccFocused, ccDisabled, ccHot})
    FStyles[c].reset(AStyleClass(AOwner, false, FStyles[ccNormal].get(), c));
}

TcxContainerStyles::~TcxContainerStyles() {
  for (int i = 3; i >= 0; --i) FStyles[i].reset();
}

void TcxContainerStyles::SetChangeHandler(const TNotifyEvent& Handler) {
  for (auto& s : FStyles) s->OnChanged = Handler;
}

// ---------------------------------------------------------------- TcxStyleController

KELM_PUBLISH(TcxStyleController) { Published(b); }

TcxStyleController::TcxStyleController(TComponent* AOwner) : TComponent(AOwner) { Init(ControllerStyleClass()); }

TcxStyleController::TcxStyleController(TComponent* AOwner, TStandardTag) : TComponent(AOwner) {
  gStandard = this;  // its own styles must see that they belong to the standard controller
  Init(ControllerStyleClass());
}

TcxStyleController::TcxStyleController(TComponent* AOwner, TcxContainerStyleClass AStyleClass, bool AsStandard)
    : TComponent(AOwner) {
  if (AsStandard) gStandard = this;
  Init(AStyleClass);
}

void TcxStyleController::Init(TcxContainerStyleClass AStyleClass) {
  FStyleSet = std::make_unique<TcxContainerStyles>(this, AStyleClass);
  // Attached once the set is complete, so changes made while building the styles do not reach the
  // controller.
  FStyleSet->SetChangeHandler(TNotifyEvent(this, &TcxStyleController::StyleSetChanged));
}

TcxStyleController::~TcxStyleController() {
  FDestroying = true;
  // Walks a copy, since each listener reacts by switching controllers, which calls RemoveListener;
  // under FDestroying that leaves the list itself alone. The style set is freed only afterwards
  // because listeners' look and feels have its look and feel as master.
  for (TcxContainerStyle* s : std::vector<TcxContainerStyle*>(FListeners)) s->ControllerFreeNotification(this);
  FListeners.clear();
  FStyleSet.reset();
  if (gStandard == this) gStandard = nullptr;
}

TcxContainerStyleClass TcxStyleController::ControllerStyleClass() {
  return [](TPersistent* O, bool D, TcxContainerStyle* P, TcxContainerCondition S) {
    return new TcxContainerStyle(O, D, P, S);
  };
}

void TcxStyleController::AddListener(TcxContainerStyle* AStyle) {
  // A second registration is ignored, so a style is notified once per change and one
  // RemoveListener is enough.
  if (std::find(FListeners.begin(), FListeners.end(), AStyle) != FListeners.end()) return;
  FListeners.push_back(AStyle);
  AStyle->LookAndFeel()->SetMaster(Style()->LookAndFeel());
}

void TcxStyleController::RemoveListener(TcxContainerStyle* AStyle) {
  auto it = std::find(FListeners.begin(), FListeners.end(), AStyle);
  if (it == FListeners.end()) return;
  if (!FDestroying) FListeners.erase(it);
  if (TcxLookAndFeel* lf = AStyle->LookAndFeel()) lf->SetMaster(nullptr);
}

void TcxStyleController::Loaded() {
  TComponent::Loaded();
  Changed();
}

void TcxStyleController::Changed() {
  if (OnStyleChanged) OnStyleChanged(this);
  if (FDestroying) return;
  // A copy again: a listener's handler may attach or detach styles while the loop runs.
  for (TcxContainerStyle* s : std::vector<TcxContainerStyle*>(FListeners)) s->ControllerChanged(this);
}

void TcxStyleController::ScaleStyleFont(int M, int D) {
  TcxContainerStyle* s = Style();
  if (s->FAssignedValues.Contains(csvFont)) {
    // Many containers can share this controller and each may ask for scaling, so the font is
    // scaled for the first request only. With M 120 and D 96, size 8 becomes 10, and later
    // requests leave it at 10.
    if (FFontScaled) return;
    FFontScaled = true;
    s->Font()->SetSize(MulDiv(s->Font()->Size(), M, D));
  } else if (TcxStyleController* c = s->ControllerOfBase()) {
    // The font in use comes from further up, so the request goes to the controller that may own
    // it. The standard controller has none above it, which ends the walk.
    c->ScaleStyleFont(M, D);
  }
}

namespace {
TcxStyleController* (*gStandardMaker)() = nullptr;
}  // namespace

// Takes effect only if set before the standard controller is first needed, which happens as soon
// as any normal style is created.
void SetStandardStyleControllerMaker(TcxStyleController* (*Maker)()) { gStandardMaker = Maker; }

TcxStyleController* StandardStyleController() {
  if (!gStandard) {
    // The maker's result is ignored: its controller must register itself as gStandard while
    // constructing, before its styles exist. Those styles call this function again, and if it
    // found nothing it would make another controller without end.
    if (gStandardMaker) gStandardMaker();
    else new TcxStyleController(nullptr, TcxStyleController::TStandardTag{});
    // The destructor clears gStandard, so if the controller was deleted earlier this deletes null
    // and does nothing.
    AddExitProc([] { delete gStandard; });
  }
  return gStandard;
}

namespace {
// Layouts find the controller by its class name.
const bool gContainerStylesRegistered = (RegisterClass(TcxStyleController::StaticClass()), true);
}  // namespace
