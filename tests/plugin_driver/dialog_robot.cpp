// The robot's side of the window system: a test program of the Windows build.
#ifdef _WIN32
#include "tests/plugin_driver/dialog_robot.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>

#include "host/host_records.h"

namespace {

// Every robot call turns its RobotWindow into a window handle through this cast, and WaitForDialog
// and RobotFindChildDialog cast the other way, so a RobotWindow holds the handle value itself.
HWND W(RobotWindow w) { return reinterpret_cast<HWND>(w); }

// Passed through EnumWindows' LPARAM: found keeps the last matching window in enumeration order,
// and count the number of matches.
struct FindRequest {
  const char* title;
  HWND found;
  int32_t count;
};

// Returns TRUE on every path, so the enumeration visits every top-level window. Windows of other
// processes and hidden windows are passed over.
BOOL CALLBACK FindOwnDialog(HWND window, LPARAM lParam) {
  FindRequest* request = reinterpret_cast<FindRequest*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  // The title without asking the window's thread, which may be busy.
  WCHAR wide[256] = {};
  // At most 255 characters come back. Each non-ASCII character becomes '?', so a title holding one
  // only matches a request with '?' in that place.
  const int n = InternalGetWindowText(window, wide, 256);
  std::string title;
  for (int i = 0; i < n; ++i) title += char(wide[i] < 128 ? wide[i] : '?');
  // Exact, case-sensitive comparison of the whole title.
  if (title == request->title) {
    request->found = window;
    request->count += 1;
  }
  return TRUE;
}

}  // namespace

// Polls every 20 ms and returns 0 on timeout. The counter adds only the sleeps, not the time spent
// enumerating, so the real wait can run past timeoutMs. For example, timeoutMs 100 searches at
// waited 0, 20, …, 100, six searches in all.
RobotWindow WaitForDialog(const char* title, int32_t timeoutMs) {
  for (int32_t waited = 0; waited <= timeoutMs; waited += 20) {
    FindRequest request{title, nullptr, 0};
    EnumWindows(FindOwnDialog, reinterpret_cast<LPARAM>(&request));
    if (request.found) {
      // Let the dialog finish showing and painting.
      Sleep(150);
      return reinterpret_cast<RobotWindow>(request.found);
    }
    Sleep(20);
  }
  return 0;
}

// Counts time the same way as WaitForDialog, and returns true as soon as the handle no longer
// names a window.
bool WaitForDialogGone(RobotWindow dialog, int32_t timeoutMs) {
  for (int32_t waited = 0; waited <= timeoutMs; waited += 20) {
    if (!IsWindow(W(dialog))) return true;
    Sleep(20);
  }
  return false;
}

// One sweep with no waiting. A result of 2 means two visible windows of this process carry exactly
// this title.
int32_t CountDialogs(const char* title) {
  FindRequest request{title, nullptr, 0};
  EnumWindows(FindOwnDialog, reinterpret_cast<LPARAM>(&request));
  return request.count;
}

bool RobotItemExists(RobotWindow dialog, int32_t id) { return GetDlgItem(W(dialog), id) != nullptr; }

// Maps the item's client rectangle into the dialog's client coordinates. Passing 2 points converts
// both corners of the RECT. A missing item gives an all-zero rectangle.
RobotRect RobotItemClientRect(RobotWindow dialog, int32_t id) {
  HWND item = GetDlgItem(W(dialog), id);
  RECT r{};
  if (item) {
    GetClientRect(item, &r);
    MapWindowPoints(item, W(dialog), reinterpret_cast<POINT*>(&r), 2);
  }
  return RobotRect{r.left, r.top, r.right, r.bottom};
}

RobotRect RobotDialogClientSize(RobotWindow dialog) {
  RECT r{};
  GetClientRect(W(dialog), &r);
  return RobotRect{r.left, r.top, r.right, r.bottom};
}

// Goes through the dialog's thread, unlike RobotItemTextNow. Text beyond 1599 characters is cut
// off.
std::string RobotItemText(RobotWindow dialog, int32_t id) {
  char text[1600] = {};
  GetDlgItemTextA(W(dialog), id, text, sizeof(text));
  return text;
}

// Reads the text without messaging the owning thread, so it works while that thread is busy. Uses
// the same ASCII folding as FindOwnDialog, and returns empty when there is no such item.
std::string RobotItemTextNow(RobotWindow dialog, int32_t id) {
  WCHAR text[256] = {};
  HWND item = GetDlgItem(W(dialog), id);
  if (!item) return {};
  const int n = InternalGetWindowText(item, text, 256);
  std::string out;
  for (int i = 0; i < n; ++i) out += char(text[i] < 128 ? text[i] : '?');
  return out;
}

void RobotType(RobotWindow dialog, int32_t id, const char* text) {
  SendMessageA(GetDlgItem(W(dialog), id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

// SendMessage waits for the click handler to finish. If that handler runs a modal dialog, this
// call does not return until the dialog closes; PostClick avoids that.
void RobotClick(RobotWindow dialog, int32_t id) { SendMessageA(GetDlgItem(W(dialog), id), BM_CLICK, 0, 0); }

// Posts BN_CLICKED straight to the dialog and returns at once, so a click that opens a modal
// dialog can be followed by WaitForDialog. The button itself never sees a click.
void PostClick(RobotWindow dialog, int32_t id) {
  PostMessageA(W(dialog), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(W(dialog), id)));
}

void RobotTypeFileName(RobotWindow fileDialog, const char* path) {
  // The explorer-style dialog's name box (cmb13), or the older edit (edt1).
  HWND box = GetDlgItem(W(fileDialog), 0x47C);
  // Used only when the first control is absent.
  if (!box) box = GetDlgItem(W(fileDialog), 0x480);
  SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path));
}

// CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is sent by hand to make the dialog
// react as it would to a user's pick.
void RobotPick(RobotWindow dialog, int32_t id, int32_t index) {
  HWND combo = GetDlgItem(W(dialog), id);
  SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
  SendMessageA(W(dialog), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// x and y are dialog client coordinates. Both messages go to the dialog window itself, not to any
// child under the point.
void RobotMouseClick(RobotWindow dialog, int32_t x, int32_t y) {
  SendMessageA(W(dialog), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(W(dialog), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Leaves the list open until RobotCloseList is called. The returned rectangle is in dialog client
// coordinates and may reach outside the client area, since the list is a popup. Returns a zero
// rectangle when there is no combo box, no info, or no visible list.
RobotRect RobotDropList(RobotWindow dialog, int32_t id, const char* firstName) {
  HWND combo = GetDlgItem(W(dialog), id);
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (!combo || !GetComboBoxInfo(combo, &info)) return RobotRect{0, 0, 0, 0};
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  if (!IsWindowVisible(info.hwndList)) return RobotRect{0, 0, 0, 0};
  // Scrolled in the open list itself: the combo box puts its selection at the
  // top as the list drops.
  const LRESULT first = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(firstName));
  // An exact match on firstName scrolls it to the top. When there is no match, the scrolling is
  // left as the combo box set it.
  if (first != CB_ERR) SendMessageA(info.hwndList, LB_SETTOPINDEX, WPARAM(first), 0);
  // Forces a repaint now, so that a screenshot taken next shows the scrolled list.
  InvalidateRect(info.hwndList, nullptr, TRUE);
  UpdateWindow(info.hwndList);
  RECT r{};
  GetWindowRect(info.hwndList, &r);
  MapWindowPoints(nullptr, W(dialog), reinterpret_cast<POINT*>(&r), 2);
  return RobotRect{r.left, r.top, r.right, r.bottom};
}

void RobotCloseList(RobotWindow dialog, int32_t id) {
  SendMessageA(GetDlgItem(W(dialog), id), CB_SHOWDROPDOWN, FALSE, 0);
}

// GetIconInfo hands back bitmap copies that the caller must delete, which is why both are deleted
// below. Example: a monochrome 32×32 icon has a 32×64 mask, giving height 32.
RobotRect RobotButtonIconSize(RobotWindow dialog, int32_t id) {
  HICON icon = reinterpret_cast<HICON>(SendMessageA(GetDlgItem(W(dialog), id), BM_GETIMAGE, IMAGE_ICON, 0));
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return RobotRect{0, 0, 0, 0};
  BITMAP mask{};
  GetObjectA(info.hbmMask, sizeof(mask), &mask);
  const bool colour = info.hbmColor != nullptr;
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  // A monochrome icon's mask holds both halves, one above the other.
  return RobotRect{0, 0, mask.bmWidth, colour ? mask.bmHeight : mask.bmHeight / 2};
}

// BM_GETCHECK gives 0 unchecked, 1 checked, 2 indeterminate.
int32_t RobotCheckState(RobotWindow dialog, int32_t id) {
  return int32_t(SendMessageA(GetDlgItem(W(dialog), id), BM_GETCHECK, 0, 0));
}

// Posted, so this returns before the dialog closes; follow it with WaitForDialogGone.
void RobotClose(RobotWindow dialog) { PostMessageA(W(dialog), WM_CLOSE, 0, 0); }

// A registered name gives the same message number in the whole session. The count is whatever the
// dialog's handler for this message returns.
int32_t RobotLiveGdiObjects(RobotWindow dialog) {
  const UINT message = RegisterWindowMessageA("Orbalix2.LiveGdiObjects");
  return int32_t(SendMessageA(W(dialog), message, 0, 0));
}

// The system's count for the whole process, to compare with RobotLiveGdiObjects.
int32_t ProcessGdiObjects() { return int32_t(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)); }

// Copies from the screen, so anything covering the dialog is captured too. part is in dialog
// client coordinates. A part of zero or negative size returns with no pixels.
RobotShot RobotScreenshot(RobotWindow dialog, const RobotRect* part) {
  RobotShot shot;
  RECT r{};
  GetClientRect(W(dialog), &r);
  if (part) r = RECT{part->left, part->top, part->right, part->bottom};
  POINT origin{r.left, r.top};
  ClientToScreen(W(dialog), &origin);
  shot.width = r.right - r.left;
  shot.height = r.bottom - r.top;
  if (shot.width <= 0 || shot.height <= 0) return shot;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = shot.width;
  // A negative height makes the section top-down, so row 0 of bits is the top row.
  info.bmiHeader.biHeight = -shot.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, shot.width, shot.height, screen, origin.x, origin.y, SRCCOPY);
  // Makes sure the copy has landed in bits before they are read.
  GdiFlush();
  shot.rgb.resize(size_t(shot.width) * shot.height * 3);
  const uint8_t* from = static_cast<const uint8_t*>(bits);
  for (size_t i = 0; i < size_t(shot.width) * shot.height; ++i) {
    // The section holds B, G, R, X per pixel; the shot stores R, G, B.
    shot.rgb[3 * i] = from[4 * i + 2];
    shot.rgb[3 * i + 1] = from[4 * i + 1];
    shot.rgb[3 * i + 2] = from[4 * i];
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return shot;
}

bool WriteShotBmp(const RobotShot& shot, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Rows are padded to a multiple of 4 bytes. Example: width 5 gives 15 bytes, padded to 16.
  const int32_t row = (shot.width * 3 + 3) & ~3;
  const uint32_t pixels = uint32_t(row) * shot.height;
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + pixels;
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = shot.width;
  // A positive height means bottom-up rows, hence the loop from the last row to the first.
  info.biHeight = shot.height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  std::fwrite(&file, sizeof(file), 1, f);
  std::fwrite(&info, sizeof(info), 1, f);
  std::vector<uint8_t> line(size_t(row), 0);
  for (int32_t y = shot.height - 1; y >= 0; --y) {
    for (int32_t x = 0; x < shot.width; ++x) {
      const uint8_t* p = &shot.rgb[(size_t(y) * shot.width + x) * 3];
      line[3 * x] = p[2];
      line[3 * x + 1] = p[1];
      line[3 * x + 2] = p[0];
    }
    std::fwrite(line.data(), 1, line.size(), f);
  }
  // Returns false only when the file cannot be opened or closing fails.
  return std::fclose(f) == 0;
}

void RobotSleep(int32_t ms) { Sleep(DWORD(ms)); }

namespace {

// When className is non-null the search matches by class name, ignoring case; otherwise it matches
// by control id.
struct ChildSearch {
  int32_t id;
  const char* className;
  HWND found;
};

BOOL CALLBACK FindChild(HWND window, LPARAM lParam) {
  ChildSearch* search = reinterpret_cast<ChildSearch*>(lParam);
  if (search->className) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof(name));
    if (lstrcmpiA(name, search->className) != 0) return TRUE;
  } else if (GetDlgCtrlID(window) != search->id) {
    return TRUE;
  }
  search->found = window;
  // FALSE stops the enumeration at the first match.
  return FALSE;
}

}  // namespace

// EnumChildWindows walks every descendant, so the control may sit in a nested dialog. That dialog,
// the control's parent, is returned, or 0 if no control has itemId.
RobotWindow RobotFindChildDialog(RobotWindow dialog, int32_t itemId) {
  ChildSearch search{itemId, nullptr, nullptr};
  EnumChildWindows(W(dialog), FindChild, reinterpret_cast<LPARAM>(&search));
  return search.found ? reinterpret_cast<RobotWindow>(GetParent(search.found)) : 0;
}

// Selects and focuses item 0 only. Returns false when there is no list view or it has no items.
bool RobotSelectFirstListedFile(RobotWindow fileDialog) {
  ChildSearch search{0, "SysListView32", nullptr};
  EnumChildWindows(W(fileDialog), FindChild, reinterpret_cast<LPARAM>(&search));
  if (!search.found || SendMessageA(search.found, LVM_GETITEMCOUNT, 0, 0) < 1) return false;
  LVITEMA item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(search.found, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
  return true;
}

// The handle is returned as an integer so callers can compare it with RobotCursorAfterSetCursor's
// result.
uintptr_t RobotLoadCursor(void* module, int32_t id) {
  return reinterpret_cast<uintptr_t>(LoadCursorA(static_cast<HINSTANCE>(module), MAKEINTRESOURCEA(id)));
}

// Notification code 0 with no control handle is the form a menu command takes.
void RobotCommand(RobotWindow dialog, int32_t id) { SendMessageA(W(dialog), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

// Attaching the two threads' input lets SetCursor and GetCursor here act on the dialog thread's
// cursor. If the item's handler sets no cursor, the cross set first is what comes back. client
// selects a client hit test rather than a caption hit test.
uintptr_t RobotCursorAfterSetCursor(RobotWindow dialog, int32_t id, bool client) {
  const DWORD robot = GetCurrentThreadId();
  const DWORD owner = GetWindowThreadProcessId(W(dialog), nullptr);
  AttachThreadInput(robot, owner, TRUE);
  // A cursor that none of the dialog's is, so that a change shows.
  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_CROSS)));
  HWND item = GetDlgItem(W(dialog), id);
  SendMessageA(item, WM_SETCURSOR, reinterpret_cast<WPARAM>(item),
               MAKELPARAM(client ? HTCLIENT : HTCAPTION, WM_MOUSEMOVE));
  const uintptr_t shown = reinterpret_cast<uintptr_t>(GetCursor());
  AttachThreadInput(robot, owner, FALSE);
  return shown;
}

namespace {

// The displayPixels callback the record held before PaintWhatIsDisplayed; PaintingDisplay calls it
// first.
DisplayPixelsProc gRecordingDisplay = nullptr;

// Interleaved 8-bit RGB (the only layout the dialog hands over) onto the
// drawing context.
HostError PaintingDisplay(const PSPixelMap* source, const Rect32* srcRect, int32_t dstRow, int32_t dstCol,
                          void* platformContext) {
  // The earlier callback's result, or 0 when there is none, is returned on every path.
  const HostError recorded = gRecordingDisplay ? gRecordingDisplay(source, srcRect, dstRow, dstCol, platformContext) : 0;
  // Only 3 bytes per pixel with a plane step of 1 is painted; any other layout is just recorded.
  if (!platformContext || !source || !srcRect || source->colBytes != 3 || source->planeBytes != 1) return recorded;
  const int32_t width = srcRect->right - srcRect->left;
  const int32_t height = srcRect->bottom - srcRect->top;
  if (width <= 0 || height <= 0) return recorded;
  std::vector<uint8_t> bgrx(size_t(width) * height * 4);
  for (int32_t y = 0; y < height; ++y) {
    // srcRect is taken relative to the map's bounds. Example: bounds.top 10 and srcRect->top 12
    // start at row 2.
    const uint8_t* row = static_cast<const uint8_t*>(source->baseAddr) +
                         size_t(srcRect->top - source->bounds.top + y) * source->rowBytes +
                         size_t(srcRect->left - source->bounds.left) * 3;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* to = &bgrx[(size_t(y) * width + x) * 4];
      // RGB becomes BGRX for the 32-bit BI_RGB section described below.
      to[0] = row[3 * x + 2];
      to[1] = row[3 * x + 1];
      to[2] = row[3 * x];
      to[3] = 0;
    }
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height marks the rows as top-down, matching bgrx.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(static_cast<HDC>(platformContext), dstCol, dstRow, DWORD(width), DWORD(height), 0, 0, 0,
                    UINT(height), bgrx.data(), &info, DIB_RGB_COLORS);
  return recorded;
}

}  // namespace

void PaintWhatIsDisplayed(FilterRecord* record) {
  // Skips PaintingDisplay itself, so a second call cannot make PaintingDisplay call itself.
  if (record->displayPixels != PaintingDisplay) gRecordingDisplay = record->displayPixels;
  record->displayPixels = PaintingDisplay;
}

#endif
