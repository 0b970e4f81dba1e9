// Every text of the plug-in's dialogs fits its control. Each template of the
// built plug-in file is opened through the Windows view at the font the
// dialog really gets; the main dialog is laid out as it lays itself out and
// its labels are the texts it draws; edits hold the widest value their range
// allows, texts that change their widest, drop-down lists every name the
// dialog fills them with. Each text is measured at its control's font
// against the room the control gives it. Only the Windows build has the
// plug-in file; it runs under wine on a virtual X display.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/parameter_block.h"
#include "settings/random_settings.h"
#include "ui/choice_popups.h"
#include "ui/control_table.h"
#include "ui/control_values.h"
#include "ui/dialog_geometry.h"
#include "ui/dialog_numbers.h"
#include "ui/dialog_port.h"
#include "ui/dialog_templates.h"
#include "ui/export_dialogs.h"
#include "ui/main_dialog_state.h"
#include "ui/ui_texts.h"

#if defined(_WIN32) && defined(ORBALIX_PLUGIN_FILE)
#include <windows.h>

#include "ui/win32/win32_view.h"
#define ORBALIX_CAN_OPEN_DIALOGS 1
#endif

namespace {

#ifdef ORBALIX_CAN_OPEN_DIALOGS

// Room every text keeps beyond what it needs here, so that a system that
// rounds the same font's widths its own way still shows it whole.
constexpr int32_t kSpare = 2;
// A push button's text keeps clear of its frame (2 pixels) and of the focus
// rectangle inside it (1 more) on each side.
constexpr int32_t kButtonInset = 3;
// A name in a drop-down list, open or closed, keeps clear of the selection's
// edge and the focus rectangle on each side.
constexpr int32_t kChoiceInset = 2;

// Edits and the widest value their range allows.
struct EditRange {
  const char* templateName;
  int32_t id;
  int32_t minimum;
  int32_t maximum;
};
constexpr EditRange kExportEdits[] = {
    {kPsdSizeTemplate, 3, kMinExportSide, kMaxExportSide},  {kPsdSizeTemplate, 4, kMinExportSide, kMaxExportSide},
    {kCubeMapTemplate, 3, kMinExportSide, kMaxExportSide},  {kExportFacesTemplate, 3, kMinExportSide, kMaxExportSide},
    {kBrickSphereTemplate, 3, kMinBrickLayers, kMaxBrickLayers},
};

// Statics whose text the dialogs change, with every text they take.
struct ChangingText {
  const char* templateName;
  int32_t id;
  std::vector<std::string> texts;
};

std::vector<std::string> PercentTexts() {
  std::vector<std::string> texts;
  for (int32_t p = 0; p <= 100; ++p) texts.push_back(std::to_string(p) + "%");
  return texts;
}

std::vector<std::string> ZoomTexts() {
  std::vector<std::string> texts;
  for (int32_t scale = 1; scale <= 100; ++scale) texts.push_back(std::to_string(100 / scale) + "%");
  return texts;
}

const std::vector<ChangingText>& ChangingTexts() {
  static const std::vector<ChangingText> texts = [] {
    std::vector<ChangingText> t;
    std::vector<std::string> progress = PercentTexts();
    progress.push_back("Cancelling...");
    t.push_back({kProgressTemplate, 2, progress});
    t.push_back({kMainDialogTemplate, kIdZoomText, ZoomTexts()});
    // The status line shows the settings' name: the plug-in's own names here
    // (a file the user named is as long as the user made it).
    t.push_back({kMainDialogTemplate, kIdStatusLine, {kDefaultSettingsName, kRandomSettingsName}});
    return t;
  }();
  return texts;
}

// One text measured against its control.
struct Fit {
  int32_t id;
  std::string what;
  std::string text;
  int32_t needWidth;
  int32_t haveWidth;
  int32_t needHeight;
  int32_t haveHeight;
  bool Fits() const { return needWidth <= haveWidth && needHeight <= haveHeight; }
};

std::string Describe(const std::string& templateName, const Fit& f) {
  char line[512];
  std::snprintf(line, sizeof(line), "%s: control %d (%s \"%s\") needs %d x %d pixels, has %d x %d",
                templateName.c_str(), int(f.id), f.what.c_str(), f.text.c_str(), int(f.needWidth),
                int(f.needHeight), int(f.haveWidth), int(f.haveHeight));
  return line;
}

std::string ClassOf(HWND item) {
  char name[32] = {};
  GetClassNameA(item, name, sizeof(name));
  return name;
}

std::string TextOf(HWND item) {
  char text[1024] = {};
  GetWindowTextA(item, text, sizeof(text));
  return text;
}

RECT ClientOf(HWND item) {
  RECT r{};
  GetClientRect(item, &r);
  return r;
}

// A drawing context of the item with a font selected, released at the end.
struct FontDc {
  HWND item;
  HDC dc;
  HGDIOBJ old;
  FontDc(HWND i, HFONT font)
      : item(i), dc(GetDC(i)), old(SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT))) {}
  ~FontDc() {
    SelectObject(dc, old);
    ReleaseDC(item, dc);
  }
  FontDc(const FontDc&) = delete;
  FontDc& operator=(const FontDc&) = delete;
};

HFONT FontOf(HWND item) { return reinterpret_cast<HFONT>(SendMessageA(item, WM_GETFONT, 0, 0)); }

SIZE Line(HDC dc, const std::string& text, UINT flags) {
  RECT r{0, 0, 0, 0};
  DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | flags);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

std::string Widest(HDC dc, const std::vector<std::string>& texts) {
  std::string widest;
  int32_t width = -1;
  for (const std::string& t : texts) {
    const SIZE s = Line(dc, t, DT_NOPREFIX);
    if (s.cx > width) {
      width = s.cx;
      widest = t;
    }
  }
  return widest;
}

const ChangingText* FindChangingText(const char* templateName, int32_t id) {
  for (const ChangingText& c : ChangingTexts()) {
    if (std::strcmp(c.templateName, templateName) == 0 && c.id == id) return &c;
  }
  return nullptr;
}

// A push button: one centred line inside its frame.
Fit MeasurePushButton(HWND item, const std::string& text) {
  const FontDc f(item, FontOf(item));
  const SIZE s = Line(f.dc, text, 0);
  const RECT c = ClientOf(item);
  return Fit{GetDlgCtrlID(item), "button", text, s.cx + 2 * kButtonInset + kSpare, c.right,
             s.cy + 2 * (kButtonInset - 1), c.bottom};
}

// A check box or radio button: the glyph, half a digit's width, the text.
Fit MeasureCheck(HWND item, const std::string& text, const char* what) {
  const FontDc f(item, FontOf(item));
  const SIZE s = Line(f.dc, text, 0);
  INT digit = 0;
  GetCharWidth32A(f.dc, '0', '0', &digit);
  const int32_t glyph = GetSystemMetrics(SM_CXMENUCHECK);
  const RECT c = ClientOf(item);
  return Fit{GetDlgCtrlID(item), what, text, glyph + digit / 2 + s.cx + kSpare, c.right, s.cy, c.bottom};
}

// An edit: one line in its formatting rectangle (the client area less the
// edit's border and margins, as the edit itself reports it).
Fit MeasureEdit(HWND item) {
  const std::string text = TextOf(item);
  const FontDc f(item, FontOf(item));
  const SIZE s = Line(f.dc, text, DT_NOPREFIX);
  RECT format{};
  SendMessageA(item, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  return Fit{GetDlgCtrlID(item), "edit", text, s.cx + kSpare, format.right - format.left, s.cy,
             format.bottom - format.top};
}

// A static's text: word-wrapped at its width less the spare room, as the
// static wraps it, unless the static keeps to one line.
Fit MeasureStatic(HWND item, const std::string& text) {
  const LONG style = GetWindowLongA(item, GWL_STYLE);
  const UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
  const FontDc f(item, FontOf(item));
  const RECT c = ClientOf(item);
  if ((style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP || (style & SS_TYPEMASK) == SS_SIMPLE) {
    const SIZE s = Line(f.dc, text, prefix);
    return Fit{GetDlgCtrlID(item), "text", text, s.cx + kSpare, c.right, s.cy, c.bottom};
  }
  RECT wrapped{0, 0, c.right - kSpare, 0};
  DrawTextA(f.dc, text.c_str(), -1, &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | prefix);
  // A text that wraps only because it is too wide for one line reports the
  // width of that line.
  const SIZE one = Line(f.dc, text, prefix | DT_EXPANDTABS);
  const bool oneLine = std::strchr(text.c_str(), '\n') == nullptr && one.cy * 2 > c.bottom;
  const int32_t needWidth = oneLine ? one.cx + kSpare : wrapped.right + kSpare;
  return Fit{GetDlgCtrlID(item), "text", text, needWidth, c.right, oneLine ? one.cy : wrapped.bottom, c.bottom};
}

// A label the main dialog draws on its static: one line of the view's label
// font, in the static's rectangle less 2 pixels at the bottom.
Fit MeasureDrawnLabel(HWND item, const std::string& text, const char* what) {
  HFONT font = static_cast<HFONT>(CreateWin32LabelFont());
  SIZE s{};
  {
    const FontDc f(item, font);
    s = Line(f.dc, text, DT_NOPREFIX);
  }
  DeleteObject(font);
  const RECT c = ClientOf(item);
  return Fit{GetDlgCtrlID(item), what, text, s.cx + kSpare, c.right, s.cy, c.bottom - 2};
}

// The main dialog's closed fields show every name whole but this one: a
// field wide enough would run over the buttons right of it and into the
// Load and Save column. Its list shows it whole.
struct CutName {
  int32_t id;
  const char* name;
};
constexpr CutName kNamesTheClosedFieldCuts[] = {{kIdOutputCombo, "conformal dodecahedron"}};
// How such a name is reported: it must be in its list and must not fit.
constexpr const char* kCutField = "closed field, cut";

bool ClosedFieldMayCut(int32_t id, const char* name) {
  for (const CutName& c : kNamesTheClosedFieldCuts) {
    if (c.id == id && std::strcmp(c.name, name) == 0) return true;
  }
  return false;
}

// Every name of a drop-down list against the list as it drops (its width
// less the border and the scroll bar) and, in the main dialog, against the
// closed field's text area.
void MeasureCombo(HWND item, bool mainDialog, std::vector<Fit>* fits) {
  const int32_t id = GetDlgCtrlID(item);
  const int32_t dropped = int32_t(SendMessageA(item, CB_GETDROPPEDWIDTH, 0, 0));
  const int32_t listText = dropped - 2 * GetSystemMetrics(SM_CXBORDER) - GetSystemMetrics(SM_CXVSCROLL);
  const int32_t itemHeight = int32_t(SendMessageA(item, CB_GETITEMHEIGHT, 0, 0));
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  GetComboBoxInfo(item, &info);
  const int32_t fieldWidth = info.rcItem.right - info.rcItem.left;
  const int32_t fieldHeight = info.rcItem.bottom - info.rcItem.top;
  const FontDc f(item, FontOf(item));
  const int32_t count = int32_t(SendMessageA(item, CB_GETCOUNT, 0, 0));
  for (int32_t k = 0; k < count; ++k) {
    char name[256] = {};
    if (SendMessageA(item, CB_GETLBTEXTLEN, WPARAM(k), 0) >= LRESULT(sizeof(name))) continue;
    SendMessageA(item, CB_GETLBTEXT, WPARAM(k), reinterpret_cast<LPARAM>(name));
    const SIZE s = Line(f.dc, name, DT_NOPREFIX);
    const int32_t need = s.cx + 2 * kChoiceInset + kSpare;
    fits->push_back(Fit{id, "list item", name, need, listText, s.cy, itemHeight});
    if (mainDialog) {
      const char* what = ClosedFieldMayCut(id, name) ? kCutField : "closed field";
      fits->push_back(Fit{id, what, name, need, fieldWidth, s.cy, fieldHeight});
    }
  }
}

bool IsCheckStyle(LONG type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
         type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool IsTextStatic(LONG type) {
  return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
}

// The texts of one open dialog measured against their controls. Controls
// without text (pictures, owner-drawn buttons, buttons showing an icon,
// statics the dialog draws nothing on) have nothing to fit.
std::vector<Fit> MeasureDialog(const char* templateName, HWND dialog) {
  const bool main = std::strcmp(templateName, kMainDialogTemplate) == 0;
  std::vector<Fit> fits;
  for (HWND item = GetWindow(dialog, GW_CHILD); item; item = GetWindow(item, GW_HWNDNEXT)) {
    const int32_t id = GetDlgCtrlID(item);
    const std::string cls = ClassOf(item);
    const LONG style = GetWindowLongA(item, GWL_STYLE);
    const ChangingText* changing = FindChangingText(templateName, id);
    std::string text = TextOf(item);
    if (lstrcmpiA(cls.c_str(), "Button") == 0) {
      const LONG type = style & BS_TYPEMASK;
      if (text.empty() || type == BS_OWNERDRAW || (style & (BS_ICON | BS_BITMAP))) continue;
      if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) fits.push_back(MeasurePushButton(item, text));
      if (IsCheckStyle(type)) {
        const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        fits.push_back(MeasureCheck(item, text, radio ? "radio button" : "check box"));
      }
    } else if (lstrcmpiA(cls.c_str(), "Edit") == 0) {
      fits.push_back(MeasureEdit(item));
    } else if (lstrcmpiA(cls.c_str(), "ComboBox") == 0) {
      MeasureCombo(item, main, &fits);
    } else if (lstrcmpiA(cls.c_str(), "Static") == 0 && IsTextStatic(style & SS_TYPEMASK)) {
      if (main && id == kIdStatusLine) {
        HFONT font = static_cast<HFONT>(CreateWin32LabelFont());
        {
          const FontDc f(item, font);
          text = Widest(f.dc, changing->texts);
        }
        DeleteObject(font);
        Fit fit = MeasureDrawnLabel(item, text, "status line");
        fit.haveWidth -= 1;  // the line is drawn 1 pixel in from the left
        fits.push_back(fit);
      } else if (main && GetControlKind(id) == kKindLabel) {
        fits.push_back(MeasureDrawnLabel(item, GetUiLabel(GetControlDescriptor(id).label), "drawn label"));
      } else {
        if (changing) {
          const FontDc f(item, FontOf(item));
          text = Widest(f.dc, changing->texts);
        }
        if (!text.empty()) fits.push_back(MeasureStatic(item, text));
      }
    }
  }
  return fits;
}

// Every value of the range as the dialog writes it, the widest into the edit.
void WriteWidestValue(HWND dialog, int32_t id, int32_t minimum, int32_t maximum, bool asNumber) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return;
  std::vector<std::string> texts;
  for (int32_t v = minimum; v <= maximum; ++v) {
    char text[64];
    if (asNumber) {
      FormatNumberG(v, text, sizeof(text));
    } else {
      FormatInteger(v, text, sizeof(text));
    }
    texts.push_back(text);
  }
  const FontDc f(item, FontOf(item));
  SetWindowTextA(item, Widest(f.dc, texts).c_str());
}

// Edits the test knows no range of: their widest value is unknown.
std::vector<int32_t> EditsWithoutRange(const char* templateName, HWND dialog) {
  std::vector<int32_t> unknown;
  for (HWND item = GetWindow(dialog, GW_CHILD); item; item = GetWindow(item, GW_HWNDNEXT)) {
    if (lstrcmpiA(ClassOf(item).c_str(), "Edit") != 0) continue;
    const int32_t id = GetDlgCtrlID(item);
    bool known = std::strcmp(templateName, kMainDialogTemplate) == 0 && GetControlKind(id) == kKindSliderEdit;
    for (const EditRange& e : kExportEdits) {
      known = known || (std::strcmp(e.templateName, templateName) == 0 && e.id == id);
    }
    if (!known) unknown.push_back(id);
  }
  return unknown;
}

// The main dialog as it opens: its own pixel layout, and its bitmap buttons
// showing their icons instead of their texts.
void PrepareMainDialog(const DialogPort* port, HWND dialog) {
  static std::unique_ptr<MainDialog> main(new MainDialog);
  ResetMainDialog(main.get(), nullptr);
  main->port = port;
  LayoutMainDialog(main.get());
  InitControlTables(main.get());
  ResetPopupItemMap(&main->popups);
  FillChoiceCombos(main.get());
  for (int32_t id = 1; id < kControlIdCount; ++id) {
    if (GetControlKind(id) != kKindSliderEdit) continue;
    const ControlDescriptor d = GetControlDescriptor(id);
    WriteWidestValue(dialog, id, d.minimum, d.maximum, true);
  }
  main->port = nullptr;
}

struct Opened {
  const char* templateName = nullptr;
  // Called with the open dialog before it is shown; the dialog then ends.
  void (*inspect)(Opened* opened, HWND dialog) = nullptr;
  std::vector<Fit> fits;
  std::vector<int32_t> editsWithoutRange;
  bool ran = false;
};

int32_t InspectAtInit(void* state, const DialogPort* port, const DialogEvent* event) {
  if (event->kind != DialogEventKind::Init) return 0;
  Opened* opened = static_cast<Opened*>(state);
  HWND dialog = static_cast<HWND>(Win32DialogWindow(port));
  if (dialog) {
    if (std::strcmp(opened->templateName, kMainDialogTemplate) == 0) PrepareMainDialog(port, dialog);
    for (const EditRange& e : kExportEdits) {
      if (std::strcmp(e.templateName, opened->templateName) == 0)
        WriteWidestValue(dialog, e.id, e.minimum, e.maximum, false);
    }
    opened->inspect(opened, dialog);
    opened->ran = true;
  }
  PortEndDialog(port, 1);
  return 1;
}

void MeasureAll(Opened* opened, HWND dialog) {
  opened->fits = MeasureDialog(opened->templateName, dialog);
  opened->editsWithoutRange = EditsWithoutRange(opened->templateName, dialog);
}

struct LoadedPlugin {
  HMODULE module = nullptr;
  LoadedPlugin() {
    const std::string path = ORBALIX_PLUGIN_FILE;
    module = LoadLibraryA(path.c_str());
    if (!module && !path.empty() && path[0] == '/') module = LoadLibraryA(("Z:" + path).c_str());
    if (module) InstallWin32WindowSystem(module);
  }
  ~LoadedPlugin() {
    InstallWindowSystem(nullptr);
    if (module) FreeLibrary(module);
  }
};

const LoadedPlugin& Plugin() {
  static LoadedPlugin plugin;
  return plugin;
}

// Opens a template through the view and measures it; false when the
// dialog could not be opened.
bool OpenAndMeasure(const char* templateName, void (*inspect)(Opened*, HWND), Opened* opened) {
  opened->templateName = templateName;
  opened->inspect = inspect;
  const int32_t code = RunModalDialog(templateName, InspectAtInit, opened, nullptr);
  return code == 1 && opened->ran;
}

// The panel inside the system's file dialog: a child window that cannot be
// opened on its own, and with no text of its own.
bool IsFileDialogPanel(const DialogTemplate& t) { return std::strcmp(t.name, kThumbnailPanelTemplate) == 0; }

#endif

TEST(DialogTextFit, EveryTextOfEveryDialogFitsItsControl) {
#ifndef ORBALIX_CAN_OPEN_DIALOGS
  GTEST_SKIP() << "the plug-in file is built and its dialogs opened by the Windows build only";
#else
  ASSERT_NE(Plugin().module, nullptr) << ORBALIX_PLUGIN_FILE;
  int32_t measured = 0;
  int32_t cutNamesFound = 0;
  for (int32_t k = 0; k < DialogTemplateCount(); ++k) {
    const DialogTemplate& t = *DialogTemplateAt(k);
    if (IsFileDialogPanel(t)) {
      for (int32_t i = 0; i < t.itemCount; ++i) EXPECT_STREQ(t.items[i].text, "") << t.name << " " << t.items[i].id;
      continue;
    }
    Opened opened;
    ASSERT_TRUE(OpenAndMeasure(t.name, MeasureAll, &opened)) << t.name;
    EXPECT_TRUE(opened.editsWithoutRange.empty()) << t.name << ": an edit without a known range, "
                                                  << opened.editsWithoutRange.front();
    for (const Fit& f : opened.fits) {
      if (f.what == kCutField) {
        EXPECT_FALSE(f.Fits()) << Describe(t.name, f) << ": listed as cut, but fits";
        ++cutNamesFound;
      } else {
        EXPECT_TRUE(f.Fits()) << Describe(t.name, f);
      }
      std::printf("%s\n", Describe(t.name, f).c_str());
    }
    measured += int32_t(opened.fits.size());
  }
  EXPECT_GT(measured, 0);
  EXPECT_EQ(cutNamesFound, int32_t(std::size(kNamesTheClosedFieldCuts))) << "a name listed as cut is in no list";
#endif
}

#ifdef ORBALIX_CAN_OPEN_DIALOGS
// The cube map dialog with its Cancel button made as narrow as its text
// less one pixel: the measure names it with both widths.
void NarrowCancel(Opened* opened, HWND dialog) {
  HWND cancel = GetDlgItem(dialog, 2);
  const Fit before = MeasurePushButton(cancel, TextOf(cancel));
  RECT w{};
  GetWindowRect(cancel, &w);
  SetWindowPos(cancel, nullptr, 0, 0, before.needWidth - 1, w.bottom - w.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  MeasureAll(opened, dialog);
}
#endif

TEST(DialogTextFit, AControlOnePixelTooNarrowIsNamedWithBothWidths) {
#ifndef ORBALIX_CAN_OPEN_DIALOGS
  GTEST_SKIP() << "the plug-in file is built and its dialogs opened by the Windows build only";
#else
  ASSERT_NE(Plugin().module, nullptr) << ORBALIX_PLUGIN_FILE;
  Opened opened;
  ASSERT_TRUE(OpenAndMeasure(kCubeMapTemplate, NarrowCancel, &opened));
  std::vector<std::string> misfits;
  for (const Fit& f : opened.fits) {
    if (!f.Fits()) misfits.push_back(Describe(kCubeMapTemplate, f));
  }
  ASSERT_EQ(misfits.size(), 1u);
  EXPECT_NE(misfits[0].find("control 2 (button \"&Cancel\")"), std::string::npos) << misfits[0];
  const Fit* cancel = nullptr;
  for (const Fit& f : opened.fits) cancel = f.id == 2 ? &f : cancel;
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->haveWidth, cancel->needWidth - 1);
#endif
}

#ifdef ORBALIX_CAN_OPEN_DIALOGS
// The main dialog with its output list made one pixel narrower than it
// drops: only its widest name stops fitting, named with both widths.
void NarrowOutputList(Opened* opened, HWND dialog) {
  HWND combo = GetDlgItem(dialog, kIdOutputCombo);
  const LRESULT dropped = SendMessageA(combo, CB_GETDROPPEDWIDTH, 0, 0);
  // Back to the field's width first: a system may take a width below the
  // list's current one for that.
  SendMessageA(combo, CB_SETDROPPEDWIDTH, 1, 0);
  SendMessageA(combo, CB_SETDROPPEDWIDTH, WPARAM(dropped - 1), 0);
  MeasureAll(opened, dialog);
}
#endif

TEST(DialogTextFit, ADropDownListOnePixelTooNarrowNamesItsWidestNameWithBothWidths) {
#ifndef ORBALIX_CAN_OPEN_DIALOGS
  GTEST_SKIP() << "the plug-in file is built and its dialogs opened by the Windows build only";
#else
  ASSERT_NE(Plugin().module, nullptr) << ORBALIX_PLUGIN_FILE;
  Opened opened;
  ASSERT_TRUE(OpenAndMeasure(kMainDialogTemplate, NarrowOutputList, &opened));
  std::vector<const Fit*> misfits;
  std::vector<std::string> named;
  for (const Fit& f : opened.fits) {
    if (f.Fits() || f.what == kCutField) continue;
    misfits.push_back(&f);
    named.push_back(Describe(kMainDialogTemplate, f));
  }
  ASSERT_EQ(misfits.size(), 1u) << ::testing::PrintToString(named);
  EXPECT_NE(named[0].find("control 51 (list item \"conformal dodecahedron\")"), std::string::npos) << named[0];
  EXPECT_EQ(misfits[0]->haveWidth, misfits[0]->needWidth - 1);
#endif
}

}  // namespace
