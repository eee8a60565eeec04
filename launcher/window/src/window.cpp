// Windows, classes, the message queue, timers, painting and focus.
#include <algorithm>
#include <cstring>
#include <chrono>
#include <map>
#include <unordered_map>

#include "internal.h"

namespace win {

// Keeps the window tree and drives it with messages. Each thread has a Queue with its top-level
// windows, posted messages, timers, focus and capture; handles are ids that Find turns into live
// Window pointers. PeekInternal picks the next message, DispatchMessage passes it to SendTo, and
// CallChain runs the subclasses and then the class procedure. Invalidation just records an update
// rectangle, from which WM_PAINT is made later; drawing goes to the one cairo surface of the
// top-level window. Handlers may destroy windows at any point, so destroyed ones stay in a
// graveyard until no dispatch is running.
int32_t MulDiv(int32_t value, int32_t numerator, int32_t denominator) {
  if (denominator == 0) return -1;
  // Two 32-bit factors always fit in 64 bits, so the product cannot overflow.
  int64_t product = static_cast<int64_t>(value) * numerator;
  bool negative = (product < 0) != (denominator < 0);
  int64_t a = product < 0 ? -product : product;
  int64_t d = denominator < 0 ? -static_cast<int64_t>(denominator) : denominator;
  // Rounds to nearest, halves away from zero: 1 * 144 / 96 gives (144 + 48) / 96 = 2, and -1 gives
  // -2 because the sign is put back afterwards.
  int64_t q = (a + d / 2) / d;
  return static_cast<int32_t>(negative ? -q : q);
}

namespace detail {
namespace {

// Guards g_windows, g_next_id and g_queues. It is not recursive and Find takes it, so it must not
// be held while a message is sent. It is not held together with a queue's mutex either, which
// leaves no lock order to get wrong.
std::mutex g_registry_mutex;
std::unordered_map<uintptr_t, Window*> g_windows;  // live windows, guarded
// Ids count up and are not given back, so an old handle does not come to mean a newer window.
uintptr_t g_next_id = 0x10000;
// std::less<> allows lookup by string_view without building a string. Windows keep plain pointers
// to their ClassInfo, so a class may go only after its windows.
std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> g_classes;
std::unordered_map<std::thread::id, std::unique_ptr<Queue>> g_queues;  // guarded

// Null means the steady clock. The pointer is not owned, so a clock that is set must live until it
// is replaced or Reset runs.
Clock* g_clock = nullptr;
int g_test_dpi = 0;
bool g_test_screen = false;
// The sizes reported when neither SDL nor a test supplies a screen.
RECT g_screen{0, 0, 1920, 1080};
RECT g_work{0, 0, 1920, 1040};
std::function<int(const test::MessageBoxCall&)> g_box_hook;
std::function<std::optional<std::string>(const OpenFileRequest&)> g_file_hook;
std::function<std::vector<std::string>(const OpenFileRequest&)> g_files_hook;

// The chain position of DefSubclassProc calls: (window, next subclass index).
struct ChainFrame {
  Window* w;
  size_t next;
};
// One frame per subclass procedure now running on this thread, innermost last; DefSubclassProc
// continues from the last one.
thread_local std::vector<ChainFrame> t_chain;
// Spares ThisQueue the registry lock after a thread's first call.
thread_local Queue* t_queue = nullptr;
thread_local const MSG* t_current = nullptr;

// Index 0 is the subclass added last, and an index past the end means the class procedure. With A
// added and then B, a message reaches B at 0, A at 1 through DefSubclassProc, and the class
// procedure at 2.
LRESULT CallChain(Window* w, size_t index, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (index < w->subclasses.size()) {
    // A copy, because the procedure may remove itself and so shift the vector's elements.
    Subclass sc = w->subclasses[index];
    t_chain.push_back({w, index + 1});
    LRESULT r = sc.proc(w->handle(), msg, wParam, lParam, sc.id, sc.ref);
    t_chain.pop_back();
    return r;
  }
  return w->cls->wc.lpfnWndProc(w->handle(), msg, wParam, lParam);
}

// While a dispatch is running, a caller further up the stack may still hold a Window pointer, so
// nothing is freed before the depth is back to 0.
void FreeGraveyard(Queue& q) {
  if (q.dispatch_depth == 0) q.graveyard.clear();
}

void Unlink(Window* w) {
  if (w->parent) {
    auto& c = w->parent->children;
    c.erase(std::remove(c.begin(), c.end(), w), c.end());
  } else {
    auto& t = w->queue->top_levels;
    t.erase(std::remove(t.begin(), t.end(), w), t.end());
  }
}

// A window counts as its own descendant. Only parents are followed, not owners.
bool IsDescendant(const Window* w, const Window* ancestor) {
  for (const Window* p = w; p; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

// The update area is one bounding box: {0,0,10,10} and {50,50,60,60} become {0,0,60,60}. An empty
// box is replaced rather than joined, or it would pull the result towards its own corner.
void AddRect(RECT& a, const RECT& b) {
  if (IsRectEmpty(a)) {
    a = b;
    return;
  }
  a.left = std::min(a.left, b.left);
  a.top = std::min(a.top, b.top);
  a.right = std::max(a.right, b.right);
  a.bottom = std::max(a.bottom, b.bottom);
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (IsRectEmpty(r)) return RECT{};
  return r;
}

// Takes client coordinates. A part outside the client area is cut off, and if nothing is left the
// window is not marked. A request to erase sticks until the next paint, even if later calls do not
// ask for it.
void InvalidateClient(Window* w, const RECT& client_rect, bool erase) {
  RECT c;
  RECT cw = ClientInWindow(w);
  c.right = cw.right - cw.left;
  c.bottom = cw.bottom - cw.top;
  RECT r = Intersect(client_rect, c);
  if (IsRectEmpty(r)) return;
  AddRect(w->update, r);
  w->invalid = true;
  w->erase = w->erase || erase;
  WakeThreadOf(w->handle());
}

// The frame of a top-level window: borders and caption, in pixels.
void FrameSize(DWORD style, int32_t* border, int32_t* caption) {
  *border = 0;
  *caption = 0;
  // Both bits of WS_CAPTION must be set; WS_BORDER alone gives a border without a caption. At 96
  // DPI a caption means 3 pixels of border and 23 of caption.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    *border = Scale(3);
    *caption = Scale(23);
  } else if (style & (WS_DLGFRAME | WS_BORDER | WS_THICKFRAME)) {
    *border = Scale(3);
  }
}

// The surface covers the client area, at least 1 by 1 pixel so that it is valid for an empty
// window. A new size drops the old picture and starts white, so the windows on it must be exposed
// again; the same size keeps the picture.
void ResizeSurface(Window* w) {
  RECT c = ClientInWindow(w);
  int32_t cw = std::max(1, c.right - c.left), ch = std::max(1, c.bottom - c.top);
  if (w->surface && cairo_image_surface_get_width(w->surface) == cw &&
      cairo_image_surface_get_height(w->surface) == ch)
    return;
  if (w->surface) cairo_surface_destroy(w->surface);
  w->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cw, ch);
  cairo_t* cr = cairo_create(w->surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
}

void SetFocusInternal(Queue& q, Window* w) {
  Window* old = q.focus;
  if (old == w) return;
  // Changed before either message goes out, so that handlers calling GetFocus already see the new
  // window.
  q.focus = w;
  if (old && !old->destroyed) SendTo(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(w ? w->handle() : nullptr), 0);
  // The WM_KILLFOCUS handler may have moved the focus elsewhere; then this window is no longer
  // told it has it.
  if (w && q.focus == w && !w->destroyed) SendTo(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old ? old->handle() : nullptr), 0);
}

// Sends WM_DESTROY to the window, then takes down its children, and sends WM_NCDESTROY last, when
// they are gone. The handle works until then. The Window record itself outlives this call;
// DestroyWindow hands it to the graveyard.
void DestroyTree(Window* w) {
  Queue& q = *w->queue;
  // Marked before the first message, so a handler that calls DestroyWindow on the same window gets
  // false instead of a second teardown.
  w->destroying = true;
  if (q.focus && IsDescendant(q.focus, w)) {
    Window* to = w->parent ? TopLevel(w) : nullptr;
    // When the whole top-level window is going down, the focus is cleared rather than handed back
    // to it.
    if (to && to->destroying) to = nullptr;
    SetFocusInternal(q, to);
  }
  // These are plain pointers into the tree and must not outlast the windows they name.
  if (q.capture && IsDescendant(q.capture, w)) q.capture = nullptr;
  if (q.hover && IsDescendant(q.hover, w)) q.hover = nullptr;
  if (q.track_leave && IsDescendant(q.track_leave, w)) q.track_leave = nullptr;
  SendTo(w, WM_DESTROY, 0, 0);
  // Children are destroyed after the window's WM_DESTROY (copies: a handler
  // may destroy siblings).
  std::vector<Window*> kids = w->children;
  // A window in the copy may already be destroyed, but its flags can still be read: DestroyWindow
  // keeps dispatch_depth raised, so nothing is freed meanwhile.
  for (Window* c : kids)
    if (!c->destroyed && !c->destroying) DestroyTree(c);
  // Otherwise PeekInternal would go on making WM_TIMER for a handle that no longer exists.
  q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [w](const Timer& t) { return t.window == w->id; }),
                 q.timers.end());
  SendTo(w, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard lock(g_registry_mutex);
    g_windows.erase(w->id);
  }
  // Set after WM_NCDESTROY, since SendTo ignores destroyed windows.
  w->destroyed = true;
  if (q.active == w) {
    q.active = nullptr;
    // The owner becomes active without a WM_ACTIVATE.
    if (w->owner && !w->owner->destroyed) q.active = w->owner;
  }
  Window* top = w->parent ? TopLevel(w) : nullptr;
  RECT area = w->parent ? WindowInTop(w) : RECT{};
  Unlink(w);
  // Whatever lay under the child must be painted again. Skipped while the top-level window is
  // itself going away.
  if (top && !top->destroying && (w->style & WS_VISIBLE)) Expose(top, area);
  if (!w->parent) {
    DisplayDestroyWindow(w);
    if (w->surface) cairo_surface_destroy(w->surface);
    w->surface = nullptr;
    // Owned windows go with their owner.
    std::vector<Window*> owned;
    // Collected first, because DestroyTree removes windows from top_levels as it runs.
    for (Window* t : q.top_levels)
      if (t->owner == w) owned.push_back(t);
    for (Window* o : owned)
      if (!o->destroyed && !o->destroying) DestroyTree(o);
  }
  // Last, because the handlers called above may still need the control's state.
  w->control.reset();
}

}  // namespace

// Holds the ownership of every window record until DestroyWindow moves it to a graveyard;
// g_windows and the tree hold plain pointers.
std::unordered_map<uintptr_t, std::unique_ptr<Window>>& Owned() {
  static std::unordered_map<uintptr_t, std::unique_ptr<Window>> owned;
  return owned;
}

// Makes the queue on a thread's first call. Queues are not removed from g_queues, so a pointer to
// one stays good for other threads.
Queue& ThisQueue() {
  if (t_queue) return *t_queue;
  std::lock_guard lock(g_registry_mutex);
  auto& slot = g_queues[std::this_thread::get_id()];
  if (!slot) {
    slot = std::make_unique<Queue>();
    slot->thread = std::this_thread::get_id();
  }
  t_queue = slot.get();
  return *t_queue;
}

// A handle is an id in disguise, so a stale or null one is looked up harmlessly and gives null. A
// window inside DestroyTree is still found until its WM_NCDESTROY has returned.
Window* Find(HWND hwnd) {
  uintptr_t id = reinterpret_cast<uintptr_t>(hwnd);
  std::lock_guard lock(g_registry_mutex);
  auto it = g_windows.find(id);
  if (it == g_windows.end()) return nullptr;
  return it->second->destroyed ? nullptr : it->second;
}

Window* FindAny(uintptr_t id) {
  std::lock_guard lock(g_registry_mutex);
  auto it = g_windows.find(id);
  return it == g_windows.end() ? nullptr : it->second;
}

Window* TopLevel(Window* w) {
  while (w && w->parent) w = w->parent;
  return w;
}

// The client area relative to the window's own top left corner. A captioned top-level window of
// 300 by 200 at 96 DPI gives {3, 26, 297, 197}. Children get no border or caption. The client edge
// is 2 pixels at any DPI, and AdjustWindowRectEx must use the same figure.
RECT ClientInWindow(const Window* w) {
  RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  if (!w->is_child()) {
    int32_t border, caption;
    FrameSize(w->style, &border, &caption);
    r.left += border;
    r.right -= border;
    r.top += border + caption;
    r.bottom -= border;
  }
  if (w->ex_style & WS_EX_CLIENTEDGE) {
    int32_t e = 2;
    r.left += e;
    r.top += e;
    r.right -= e;
    r.bottom -= e;
  }
  // Taken off last, so the scroll bar lies inside the client edge.
  if (w->vscroll.present) r.right -= GetSystemMetrics(SM_CXVSCROLL);
  // A window smaller than its frame has an empty client area, never a negative one.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// In coordinates of the top-level window's client area, which are also the pixels of its surface.
// For a top-level window the result is thus its client area at the origin, without the frame.
RECT WindowInTop(const Window* w) {
  if (!w->parent) {
    RECT c = ClientInWindow(w);
    return RECT{0, 0, c.right - c.left, c.bottom - c.top};
  }
  RECT pc = ClientInTop(w->parent);
  // A child's rect is relative to its parent's client area: with that at (10, 20), {5,5,55,25}
  // becomes {15,25,65,45}. ClientInTop and WindowInTop call each other up to the root.
  return RECT{pc.left + w->rect.left, pc.top + w->rect.top, pc.left + w->rect.right, pc.top + w->rect.bottom};
}

RECT ClientInTop(const Window* w) {
  if (!w->parent) return WindowInTop(w);
  RECT wr = WindowInTop(w);
  RECT c = ClientInWindow(w);
  return RECT{wr.left + c.left, wr.top + c.top, wr.left + c.right, wr.top + c.bottom};
}

// A window with WS_VISIBLE inside a hidden parent is not visible. Owners play no part.
bool VisibleChain(const Window* w) {
  for (const Window* p = w; p; p = p->parent)
    if (!(p->style & WS_VISIBLE) || p->destroyed) return false;
  return true;
}

bool EnabledChain(const Window* w) {
  for (const Window* p = w; p; p = p->parent)
    if (p->style & WS_DISABLED) return false;
  return true;
}

namespace {

cairo_rectangle_int_t ToCairo(const RECT& r) {
  return cairo_rectangle_int_t{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Removes from the region what the window's children and the siblings above
// it (and above each ancestor) cover.
void SubtractCovering(cairo_region_t* region, const Window* w, bool own_children) {
  // Client drawing must not run over the children; the frame lies outside their area, so
  // VisibleWindowRegion leaves them out.
  if (own_children)
    for (const Window* c : w->children)
      if (c->style & WS_VISIBLE) {
        cairo_rectangle_int_t cr = ToCairo(WindowInTop(c));
        cairo_region_subtract_rectangle(region, &cr);
      }
  for (const Window* p = w; p->parent; p = p->parent) {
    for (const Window* s : p->parent->children) {
      // The front of children is the top of the z-order, so the siblings after p lie below it and
      // cover nothing.
      if (s == p) break;
      if (s->style & WS_VISIBLE) {
        cairo_rectangle_int_t cr = ToCairo(WindowInTop(s));
        cairo_region_subtract_rectangle(region, &cr);
      }
    }
  }
}

// A child reaching beyond its parent is cut at each ancestor's client area. The caller destroys
// the region.
cairo_region_t* ClipToAncestors(const Window* w, const RECT& r) {
  cairo_rectangle_int_t cr = ToCairo(r);
  cairo_region_t* region = cairo_region_create_rectangle(&cr);
  for (const Window* p = w->parent; p; p = p->parent) {
    cairo_rectangle_int_t pc = ToCairo(ClientInTop(p));
    cairo_region_intersect_rectangle(region, &pc);
  }
  return region;
}

}  // namespace

// In surface coordinates; the caller destroys the region. Both region functions leave the
// visibility of w itself to the caller.
cairo_region_t* VisibleClientRegion(const Window* w) {
  cairo_region_t* region = ClipToAncestors(w, ClientInTop(w));
  SubtractCovering(region, w, true);
  return region;
}

cairo_region_t* VisibleWindowRegion(const Window* w) {
  cairo_region_t* region = ClipToAncestors(w, WindowInTop(w));
  SubtractCovering(region, w, false);
  return region;
}

// Marks each visible window under top that meets rect, given in surface coordinates, for
// repainting with erase. Since parents, children and siblings share one surface, everything that
// touches the area must draw its part again.
void Expose(Window* top, const RECT& rect) {
  std::vector<Window*> stack{top};
  while (!stack.empty()) {
    Window* w = stack.back();
    stack.pop_back();
    // Skips the children too, as nothing inside a hidden window shows.
    if (!(w->style & WS_VISIBLE) || w->destroyed) continue;
    RECT c = ClientInTop(w);
    RECT hit = Intersect(c, rect);
    if (!IsRectEmpty(hit))
      InvalidateClient(w, RECT{hit.left - c.left, hit.top - c.top, hit.right - c.left, hit.bottom - c.top}, true);
    if (w->vscroll.present || (w->ex_style & WS_EX_CLIENTEDGE)) {
      RECT whole = WindowInTop(w);
      if (!IsRectEmpty(Intersect(whole, rect))) {
        w->invalid = true;  // the frame is redrawn with the client area
        if (IsRectEmpty(w->update)) w->update = RECT{0, 0, 1, 1};
      }
    }
    for (Window* ch : w->children) stack.push_back(ch);
  }
}

void Present(Window* top) { DisplayPresent(top); }

// Rounds to nearest: 17 at 144 DPI is 25.5 and becomes 26.
int32_t Scale(int32_t dip) { return MulDiv(dip, GetDpi(), 96); }

// Runs the procedure on the calling thread at once, with no check of the thread as in SendMessage.
// It frees nothing itself, so w can still be read after the call even if the handler destroyed it;
// check destroyed before relying on it.
LRESULT SendTo(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!w || (w->destroyed)) return 0;
  Queue& q = *w->queue;
  q.dispatch_depth++;
  LRESULT r = CallChain(w, 0, msg, wParam, lParam);
  q.dispatch_depth--;
  return r;
}

void NotifyParentCommand(Window* w, uint16_t code) {
  if (!w->parent) return;
  // The control id goes in the low word and the code in the high word, so just 16 bits of the id
  // arrive.
  SendTo(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(w->ctrl_id), code),
         reinterpret_cast<LPARAM>(w->handle()));
}

HFONT WindowFont(const Window* w) {
  if (w->font) return w->font;
  // One message font per DPI, kept for the process (the map is never
  // destroyed, so the fonts stay reachable to the end).
  static auto& fonts = *new std::map<int, HFONT>;
  // A DPI not seen before inserts a null entry, which the next line fills. The font is shared by
  // the windows that have none of their own.
  HFONT& f = fonts[GetDpi()];
  if (!f) f = CreateFontIndirect(GetMessageFontLogFont());
  return f;
}

// Names must match exactly, including case. The built-in classes are registered first, so they can
// be found before the program registers anything.
const ClassInfo* FindClass(std::string_view name) {
  RegisterBuiltInClasses();
  auto it = g_classes.find(name);
  return it == g_classes.end() ? nullptr : it->second.get();
}

void RegisterBuiltInClasses() {
  // A static initialiser, so the body runs once. It adds to g_classes directly, because
  // RegisterClass calls this function and would enter the unfinished initialiser again.
  static bool done = [] {
    auto add = [](const char* name, WNDPROC proc, UINT style) {
      auto c = std::make_unique<ClassInfo>();
      c->wc.lpszClassName = name;
      c->wc.lpfnWndProc = proc;
      c->wc.style = style;
      g_classes.emplace(name, std::move(c));
    };
    add("BUTTON", ButtonProc, CS_DBLCLKS);
    add("STATIC", StaticProc, 0);
    add("COMBOBOX", ComboProc, CS_DBLCLKS);
    add("ComboLBox", ComboListProc, 0);
    add("SysListView32", ListViewProc, CS_DBLCLKS);
    add("LISTBOX", ListBoxProc, CS_DBLCLKS);
    return true;
  }();
  (void)done;
}

void PostInternal(Queue& q, const MSG& msg) {
  {
    std::lock_guard lock(q.mutex);
    q.posted.push_back(msg);
  }
  q.cv.notify_all();
  // The thread may be blocked in DisplayWait, where the condition variable does not reach it. The
  // queue's own thread is running here and needs no wake.
  if (q.thread != std::this_thread::get_id()) DisplayWake();
}

}  // namespace detail

using namespace detail;

bool RegisterClass(const WNDCLASS& wc) {
  RegisterBuiltInClasses();
  if (wc.lpszClassName.empty() || !wc.lpfnWndProc) return false;
  // The built-in classes are already in the map, so this also keeps a program from replacing one.
  if (g_classes.count(wc.lpszClassName)) return false;
  auto c = std::make_unique<ClassInfo>();
  c->wc = wc;
  g_classes.emplace(wc.lpszClassName, std::move(c));
  return true;
}

// The window is registered and linked into the tree before WM_NCCREATE, so handlers can use its
// handle from the first message. WM_CREATE, WM_SIZE and WM_MOVE follow, and showing comes last.
// Each step can run code that destroys the window, hence the repeated Find calls.
HWND CreateWindowEx(DWORD ex_style, std::string_view class_name, std::string_view text, DWORD style, int32_t x,
                    int32_t y, int32_t width, int32_t height, HWND parent, intptr_t id, void* lpParam) {
  const ClassInfo* cls = FindClass(class_name);
  if (!cls) return nullptr;
  // The window belongs to the calling thread, whose queue gets its messages and timers.
  Queue& q = ThisQueue();
  Window* parent_window = parent ? Find(parent) : nullptr;
  if ((style & WS_CHILD) && !parent_window) return nullptr;
  auto owned = std::make_unique<Window>();
  Window* w = owned.get();
  w->queue = &q;
  w->cls = cls;
  w->style = style;
  w->ex_style = ex_style;
  w->text = std::string(text);
  w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  if (style & WS_CHILD) {
    w->parent = parent_window;
    w->ctrl_id = id;
  } else {
    // Without WS_CHILD the parent argument names an owner, which is raised to its top-level
    // window.
    w->owner = parent_window ? TopLevel(parent_window) : nullptr;
  }
  {
    std::lock_guard lock(g_registry_mutex);
    w->id = g_next_id;
    g_next_id += 4;
    g_windows.emplace(w->id, w);
  }
  Owned().emplace(w->id, std::move(owned));
  bool visible = (style & WS_VISIBLE) != 0;
  // Held back during creation, so that ShowWindow below sees a real change from hidden to shown
  // and does its full work.
  w->style &= ~WS_VISIBLE;
  if (w->parent)
    w->parent->children.push_back(w);  // new children go to the bottom of the z-order
  else
    q.top_levels.push_back(w);
  if (!w->parent) ResizeSurface(w);
  HWND h = w->handle();
  // Zero refuses the window. Both creation messages carry lpParam itself in lParam.
  if (!SendTo(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(lpParam))) {
    DestroyWindow(h);  // the procedure refused the window
    return nullptr;
  }
  // Here -1 refuses; any other result lets creation go on.
  if (SendTo(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(lpParam)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!Find(h)) return nullptr;
  RECT c = ClientInWindow(w);
  SendTo(w, WM_SIZE, 0, MAKELPARAM(c.right - c.left, c.bottom - c.top));
  SendTo(w, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
  if (visible && Find(h)) ShowWindow(h, SW_SHOW);
  return Find(h) ? h : nullptr;
}

bool DestroyWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || w->destroying) return false;
  Queue& q = *w->queue;
  // Keeps the windows' memory through the whole teardown, even when a handler calls DestroyWindow
  // for another window.
  q.dispatch_depth++;
  DestroyTree(w);
  q.dispatch_depth--;
  // Windows freed once no handler of this thread may still hold them.
  std::vector<uintptr_t> dead;
  // Ids are gathered first, since erasing during the loop would break the iteration. Only windows
  // of this queue are taken.
  for (auto& [id, ptr] : Owned())
    if (ptr->destroyed && ptr->queue == &q) dead.push_back(id);
  for (uintptr_t id : dead) {
    q.graveyard.push_back(std::move(Owned()[id]));
    Owned().erase(id);
  }
  // Called from inside a handler, this frees nothing yet; the outermost DispatchMessage,
  // SendMessage or DestroyWindow does it later.
  FreeGraveyard(q);
  return true;
}

bool IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// The pair of procedure and id names a subclass: adding it again replaces the reference data and
// keeps its place. A new one goes to the front and so sees messages before the older ones.
bool SetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, uintptr_t id, uintptr_t ref_data) {
  Window* w = Find(hwnd);
  if (!w || !proc) return false;
  for (Subclass& s : w->subclasses)
    if (s.proc == proc && s.id == id) {
      s.ref = ref_data;
      return true;
    }
  w->subclasses.insert(w->subclasses.begin(), Subclass{proc, id, ref_data});
  return true;
}

bool RemoveWindowSubclass(HWND hwnd, SUBCLASSPROC proc, uintptr_t id) {
  Window* w = FindAny(reinterpret_cast<uintptr_t>(hwnd));
  // A window already out of the registry may still have its record in Owned, so its subclasses can
  // be removed even then.
  if (!w) {
    for (auto& [wid, ptr] : Owned())
      if (ptr->id == reinterpret_cast<uintptr_t>(hwnd)) w = ptr.get();
  }
  if (!w) return false;
  for (size_t i = 0; i < w->subclasses.size(); ++i)
    if (w->subclasses[i].proc == proc && w->subclasses[i].id == id) {
      // A procedure at index 0 that removes itself has a frame with next 1; it becomes 0, so
      // DefSubclassProc goes on with the subclass that moved into slot 0.
      w->subclasses.erase(w->subclasses.begin() + static_cast<std::ptrdiff_t>(i));
      // A removal from inside the chain keeps the frames' next positions right.
      for (ChainFrame& f : t_chain)
        if (f.w == w && f.next > i) f.next--;
      return true;
    }
  return false;
}

// Meant to be called from a subclass procedure. The window and the next index come from the
// innermost frame, not from hwnd; with no frame the result is 0.
LRESULT DefSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (t_chain.empty()) return 0;
  ChainFrame f = t_chain.back();
  return CallChain(f.w, f.next, msg, wParam, lParam);
}

void SetWindowUserData(HWND hwnd, intptr_t value) {
  if (Window* w = Find(hwnd)) w->user_data = value;
}
intptr_t GetWindowUserData(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->user_data : 0;
}
int32_t GetDlgCtrlID(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? static_cast<int32_t>(w->ctrl_id) : 0;
}
HWND GetDlgItem(HWND parent, int32_t id) {
  Window* p = Find(parent);
  if (!p) return nullptr;
  // Direct children only, from the top of the z-order, so the topmost one wins if an id is used
  // twice.
  for (Window* c : p->children)
    if (c->ctrl_id == id && !c->destroyed) return c->handle();
  return nullptr;
}
HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  // A child gives its parent, a top-level window its owner, or null if it has none.
  if (w->parent) return w->parent->handle();
  return w->owner ? w->owner->handle() : nullptr;
}
HWND GetAncestorRoot(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? TopLevel(w)->handle() : nullptr;
}
// Direct children from top to bottom of the z-order. Being handles, the results stay usable with
// Find even if a window is destroyed meanwhile.
std::vector<HWND> GetChildren(HWND hwnd) {
  std::vector<HWND> out;
  if (Window* w = Find(hwnd))
    for (Window* c : w->children) out.push_back(c->handle());
  return out;
}
std::string GetClassName(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->cls->wc.lpszClassName : std::string();
}
DWORD GetWindowStyle(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->style : 0;
}
DWORD GetWindowExStyle(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->ex_style : 0;
}

bool SetWindowText(HWND hwnd, std::string_view text) {
  Window* w = Find(hwnd);
  if (!w) return false;
  // A string_view need not end in a zero, but the message carries a C string. The copy lives only
  // until the call returns, so a handler must not keep the pointer.
  std::string copy(text);
  SendTo(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str()));
  return true;
}

std::string GetWindowText(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->text : std::string();
}

// Returns whether the window was visible before. Any command but SW_HIDE shows it, and if nothing
// changes no message is sent.
bool ShowWindow(HWND hwnd, int cmd) {
  Window* w = Find(hwnd);
  if (!w) return false;
  bool was = (w->style & WS_VISIBLE) != 0;
  bool show = cmd != SW_HIDE;
  if (was == show) return was;
  SendTo(w, WM_SHOWWINDOW, show ? 1 : 0, 0);
  if (show)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~WS_VISIBLE;
  Queue& q = *w->queue;
  if (w->parent) {
    Window* top = TopLevel(w);
    // After a show this paints the window itself, after a hide what it had covered.
    Expose(top, WindowInTop(w));
    // The focus must not stay in a hidden child, so the top-level window takes it.
    if (!show && q.focus && IsDescendant(q.focus, w)) SetFocusInternal(q, top);
  } else {
    if (show) {
      // DisplayCreateWindow requires WS_VISIBLE, which is already set here. Hiding destroys the
      // SDL window and clears shown_once, so the next show makes a new one.
      if (!w->shown_once) {
        w->shown_once = true;
        DisplayCreateWindow(w);
      }
      Expose(w, WindowInTop(w));
      if (EnabledChain(w)) SetActiveWindow(hwnd);
    } else {
      DisplayDestroyWindow(w);
      w->shown_once = false;
      if (q.active == w) {
        // Cleared before the message, so the handler does not find the hidden window still active.
        q.active = nullptr;
        SendTo(w, WM_ACTIVATE, WA_INACTIVE, 0);
        if (w->owner && VisibleChain(w->owner)) SetActiveWindow(w->owner->handle());
      }
    }
  }
  return was;
}

bool IsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && VisibleChain(w);
}

// Returns whether the window was disabled before, not whether the call worked.
bool EnableWindow(HWND hwnd, bool enable) {
  Window* w = Find(hwnd);
  if (!w) return false;
  bool was_disabled = (w->style & WS_DISABLED) != 0;
  if (was_disabled == !enable) return was_disabled;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  Queue& q = *w->queue;
  // A disabled child, or one inside it, loses the focus; a disabled top-level window keeps it.
  if (!enable && q.focus && IsDescendant(q.focus, w) && w->parent) SetFocusInternal(q, nullptr);
  if (!enable && q.capture && IsDescendant(q.capture, w)) q.capture = nullptr;
  SendTo(w, WM_ENABLE, enable ? 1 : 0, 0);
  InvalidateRect(hwnd, nullptr, true);
  return was_disabled;
}

bool IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  // Looks at the window's own flag alone; EnabledChain also counts disabled parents.
  return w && !(w->style & WS_DISABLED);
}

bool MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER);
}

bool SetWindowPos(HWND hwnd, HWND insert_after, int32_t x, int32_t y, int32_t cx, int32_t cy, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return false;
  Window* top = TopLevel(w);
  // Measured before the rectangle changes, so the place the window leaves can be exposed later.
  RECT old_area = WindowInTop(w);
  RECT old = w->rect;
  RECT r = old;
  // A move keeps the size, and the size step below starts from the moved corner, so the two flags
  // work independently.
  if (!(flags & SWP_NOMOVE)) {
    r.right = x + (r.right - r.left);
    r.bottom = y + (r.bottom - r.top);
    r.left = x;
    r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(0, cx);
    r.bottom = r.top + std::max(0, cy);
  }
  bool raised = false;
  if (!(flags & SWP_NOZORDER) && insert_after == HWND_TOP && w->parent) {
    auto& c = w->parent->children;
    if (!c.empty() && c.front() != w) {
      c.erase(std::remove(c.begin(), c.end(), w), c.end());
      // The front of the list is the top of the z-order, as SubtractCovering and FindPaintable
      // read it.
      c.insert(c.begin(), w);
      raised = true;
    }
  }
  bool moved = old.left != r.left || old.top != r.top;
  bool sized = (old.right - old.left) != (r.right - r.left) || (old.bottom - old.top) != (r.bottom - r.top);
  w->rect = r;
  // Before the exposes and WM_SIZE, so that painting meets a surface of the new size.
  if (!w->parent && sized) ResizeSurface(w);
  if (moved || sized || raised) {
    if (w->style & WS_VISIBLE) {
      if (w->parent) {
        Expose(top, old_area);
        Expose(top, WindowInTop(w));
      } else if (sized) {
        // A mere move of a top-level window needs no repaint, because its surface does not depend
        // on the screen position.
        Expose(w, WindowInTop(w));
      }
    }
    if (sized) {
      RECT c = ClientInWindow(w);
      SendTo(w, WM_SIZE, 0, MAKELPARAM(c.right - c.left, c.bottom - c.top));
    }
    if (moved) SendTo(w, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
    // Moves or resizes the SDL window; for a hidden window it does nothing.
    if (!w->parent) DisplayCreateWindow(w);
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
  return true;
}

bool GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return false;
  RECT c = ClientInWindow(w);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return true;
}

namespace {
// A window's client origin in screen coordinates.
POINT ClientOrigin(const Window* w) {
  // Adds the top-level position, its frame and the place on the surface: a captioned window at
  // (100, 100) at 96 DPI with a child client area at (10, 20) gives (113, 146).
  const Window* top = w;
  while (top->parent) top = top->parent;
  RECT tc = ClientInWindow(top);
  RECT c = ClientInTop(w);
  return POINT{top->rect.left + tc.left + c.left, top->rect.top + tc.top + c.top};
}
}  // namespace

bool GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return false;
  if (!w->parent) {
    *rect = w->rect;
    return true;
  }
  RECT in_top = WindowInTop(w);
  RECT client_top = ClientInTop(w);
  POINT o = ClientOrigin(w);
  // The shift from surface to screen coordinates is the same for the whole top-level window, so it
  // can be taken from the client area and applied to the outer rectangle.
  int32_t dx = o.x - client_top.left, dy = o.y - client_top.top;
  *rect = RECT{in_top.left + dx, in_top.top + dy, in_top.right + dx, in_top.bottom + dy};
  return true;
}

// A null window stands for the screen, with origin (0, 0). Returns 1 on success; a dead handle
// gives 0 and leaves the points unchanged.
int MapWindowPoints(HWND from, HWND to, POINT* points, int count) {
  POINT a{0, 0}, b{0, 0};
  if (from) {
    Window* w = Find(from);
    if (!w) return 0;
    a = ClientOrigin(w);
  }
  if (to) {
    Window* w = Find(to);
    if (!w) return 0;
    b = ClientOrigin(w);
  }
  for (int i = 0; i < count; ++i) {
    points[i].x += a.x - b.x;
    points[i].y += a.y - b.y;
  }
  return 1;
}

bool ClientToScreen(HWND hwnd, POINT* p) { return MapWindowPoints(hwnd, nullptr, p, 1) != 0; }
bool ScreenToClient(HWND hwnd, POINT* p) { return MapWindowPoints(nullptr, hwnd, p, 1) != 0; }

// The reverse of ClientInWindow: a 200 by 100 client area with caption at 96 DPI grows from
// {0,0,200,100} to {-3,-26,203,103}. Room for a scroll bar is not added.
bool AdjustWindowRectEx(RECT* rect, DWORD style, bool menu, DWORD ex_style) {
  int32_t border, caption;
  FrameSize(style, &border, &caption);
  rect->left -= border;
  rect->right += border;
  rect->top -= border + caption;
  rect->bottom += border;
  if (ex_style & WS_EX_CLIENTEDGE) {
    rect->left -= 2;
    rect->top -= 2;
    rect->right += 2;
    rect->bottom += 2;
  }
  return true;
}

// ---- Painting ---------------------------------------------------------------

bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase) {
  Window* w = Find(hwnd);
  if (!w) return false;
  RECT c;
  GetClientRect(hwnd, &c);
  InvalidateClient(w, rect ? *rect : c, erase);
  // InvalidateClient marks nothing if the client area is empty, yet the edge and the scroll bar
  // still have to be drawn.
  if (!rect && (w->vscroll.present || (w->ex_style & WS_EX_CLIENTEDGE))) {
    w->invalid = true;
    if (IsRectEmpty(w->update)) w->update = RECT{0, 0, 1, 1};
  }
  return true;
}

bool ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = Find(hwnd);
  if (!w) return false;
  w->invalid = false;
  w->update = RECT{};
  w->erase = false;
  return true;
}

bool UpdateWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return false;
  // Sends WM_PAINT directly, ahead of the messages waiting in the queue.
  if (w->invalid && VisibleChain(w)) SendTo(w, WM_PAINT, 0, 0);
  return true;
}

bool RedrawWindow(HWND hwnd, const RECT* rect, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return false;
  std::vector<Window*> list{w};
  if (flags & RDW_ALLCHILDREN) {
    // The list grows while it is walked, which reaches all levels below w; the index stays valid
    // when push_back reallocates.
    for (size_t i = 0; i < list.size(); ++i)
      for (Window* c : list[i]->children) list.push_back(c);
  }
  if (flags & RDW_INVALIDATE) {
    if (rect && (flags & RDW_ALLCHILDREN)) {
      RECT c = ClientInTop(w);
      // Expose works out for each window which part of the rectangle falls on it.
      Expose(TopLevel(w), RECT{c.left + rect->left, c.top + rect->top, c.left + rect->right, c.top + rect->bottom});
    } else {
      for (Window* x : list) InvalidateRect(x->handle(), x == w ? rect : nullptr, (flags & RDW_ERASE) != 0);
    }
  }
  if (flags & RDW_UPDATENOW) {
    // Painting can destroy windows, so handles are kept and looked up one by one.
    std::vector<HWND> handles;
    for (Window* x : list) handles.push_back(x->handle());
    for (HWND h : handles) UpdateWindow(h);
  }
  return true;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = Find(hwnd);
  if (!w || !ps) return nullptr;
  Window* top = TopLevel(w);
  RECT update = w->update;
  bool erase = w->erase;
  bool visible = VisibleChain(w);
  // Cleared before any drawing, so an invalidation made by a handler during the paint is kept and
  // leads to another WM_PAINT.
  w->invalid = false;
  w->update = RECT{};
  w->erase = false;
  RECT c = ClientInTop(w);
  // The frame (client edge, scroll bar) is drawn with every paint.
  if (visible && top->surface && (w->vscroll.present || (w->ex_style & WS_EX_CLIENTEDGE))) {
    cairo_region_t* frame = VisibleWindowRegion(w);
    cairo_rectangle_int_t cl{c.left, c.top, c.right - c.left, c.bottom - c.top};
    // What remains is the frame alone, so drawing it cannot touch the client area.
    cairo_region_subtract_rectangle(frame, &cl);
    if (!cairo_region_is_empty(frame)) {
      cairo_t* cr = cairo_create(top->surface);
      for (int i = 0; i < cairo_region_num_rectangles(frame); ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(frame, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
      }
      cairo_clip(cr);
      RECT wr = WindowInTop(w);
      // Moves the origin to the window's corner, the coordinates in which PaintScrollBar works.
      cairo_translate(cr, wr.left, wr.top);
      if (w->ex_style & WS_EX_CLIENTEDGE) {
        RECT whole{0, 0, wr.right - wr.left, wr.bottom - wr.top};
        FrameRectColour(cr, whole, RGB(0xA0, 0xA0, 0xA0));
        FrameRectColour(cr, RECT{1, 1, whole.right - 1, whole.bottom - 1}, RGB(0xFF, 0xFF, 0xFF));
      }
      PaintScrollBar(w, cr);
      cairo_destroy(cr);
    }
    cairo_region_destroy(frame);
  }
  cairo_region_t* clip = nullptr;
  if (visible && !IsRectEmpty(update)) {
    clip = VisibleClientRegion(w);
    cairo_rectangle_int_t u{c.left + update.left, c.top + update.top, update.right - update.left,
                            update.bottom - update.top};
    cairo_region_intersect_rectangle(clip, &u);
  } else {
    // A hidden window or an empty update still gets a DC, but with an empty clip, so that its
    // drawing has no effect.
    clip = cairo_region_create();
  }
  ps->hdc = NewSurfaceDc(top->surface, c.left, c.top, clip);
  cairo_region_destroy(clip);
  ps->rcPaint = update;
  ps->fErase = true;
  // A nonzero result means the handler erased the background itself.
  if (erase && visible) ps->fErase = SendTo(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) == 0;
  return ps->hdc;
}

bool EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return false;
  DeleteDC(ps->hdc);
  // The picture reaches the display here, after the DC is gone. The handler may have destroyed the
  // window, hence the lookup.
  if (Window* w = Find(hwnd)) Present(TopLevel(w));
  return true;
}

HDC GetDC(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  Window* top = TopLevel(w);
  // Unlike BeginPaint, the clip ignores the update rectangle and nothing is validated. Pair it
  // with ReleaseDC, which deletes the DC and presents the result.
  cairo_region_t* clip = VisibleChain(w) ? VisibleClientRegion(w) : cairo_region_create();
  RECT c = ClientInTop(w);
  HDC dc = NewSurfaceDc(top->surface, c.left, c.top, clip);
  cairo_region_destroy(clip);
  return dc;
}

int ReleaseDC(HWND hwnd, HDC dc) {
  if (!dc) return 0;
  DeleteDC(dc);
  if (Window* w = Find(hwnd)) Present(TopLevel(w));
  return 1;
}

_cairo_surface* GetWindowSurface(HWND top_level) {
  Window* w = Find(top_level);
  // The caller must not keep the pointer: resizing or destroying the window destroys the surface.
  return w && !w->parent ? w->surface : nullptr;
}

uint32_t ReadPixel(HWND hwnd, int32_t x, int32_t y) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  Window* top = TopLevel(w);
  RECT c = ClientInTop(w);
  int32_t px = c.left + x, py = c.top + y;
  cairo_surface_t* s = top->surface;
  // A point outside the surface gives 0, which cannot be told from a black pixel.
  if (!s || px < 0 || py < 0 || px >= cairo_image_surface_get_width(s) || py >= cairo_image_surface_get_height(s))
    return 0;
  cairo_surface_flush(s);
  const uint8_t* row = cairo_image_surface_get_data(s) + static_cast<size_t>(py) * cairo_image_surface_get_stride(s);
  uint32_t v;
  std::memcpy(&v, row + static_cast<size_t>(px) * 4, 4);
  // Drops the alpha byte and leaves 0x00RRGGBB; a COLORREF has red in the low byte instead.
  return v & 0x00FFFFFF;
}

bool SaveWindowPng(HWND hwnd, const std::string& path) {
  Window* w = Find(hwnd);
  if (!w) return false;
  Window* top = TopLevel(w);
  RECT c = ClientInTop(w);
  if (IsRectEmpty(c) || !top->surface) return false;
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, c.right - c.left, c.bottom - c.top);
  cairo_t* cr = cairo_create(out);
  // The shift puts the window's client corner at the image's origin. Children and overlapping
  // siblings appear too, since they share the surface.
  cairo_set_source_surface(cr, top->surface, -c.left, -c.top);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(out, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(out);
  return ok;
}

// ---- Queue ------------------------------------------------------------------

namespace {

// A parent comes before its children, so its background cannot be painted over theirs. Hidden
// windows are skipped with all they contain.
Window* FindPaintable(Window* w) {
  if (!(w->style & WS_VISIBLE) || w->destroyed) return nullptr;
  if (w->invalid) return w;
  for (Window* c : w->children)
    if (Window* f = FindPaintable(c)) return f;
  return nullptr;
}

// Key states change when a key message is taken from the queue, not when it arrives, so
// GetKeyState matches the messages handled so far.
void NoteKey(Queue& q, const MSG& m) {
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN)
    q.keys[m.wParam & 0xFF] = 0x80;
  else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP)
    q.keys[m.wParam & 0xFF] = 0;
}

// Order of service: posted messages, then quit, then painting, then timers. Painting and timers
// are not stored but made up from the window and timer state at each call.
bool PeekInternal(Queue& q, MSG* msg, bool remove) {
  DisplayPump();
  for (;;) {
    MSG m;
    {
      std::lock_guard lock(q.mutex);
      if (q.posted.empty()) break;
      m = q.posted.front();
      if (remove) q.posted.pop_front();
    }
    // Looked up after the queue's lock is released, since Find takes the registry lock.
    if (m.hwnd && !Find(m.hwnd)) {
      // A peek has not taken the dead message out yet; left in front, it would be met again
      // forever.
      if (!remove) {
        std::lock_guard lock(q.mutex);
        if (!q.posted.empty()) q.posted.pop_front();
      }
      continue;  // posted to a window that is gone: dropped
    }
    if (remove) NoteKey(q, m);
    *msg = m;
    return true;
  }
  // Comes after the posted messages, so those queued before PostQuitMessage are still delivered. A
  // mere peek leaves the flag set.
  if (q.quit) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, 0, {}};
    if (remove) q.quit = false;
    return true;
  }
  std::vector<Window*> tops = q.top_levels;
  for (Window* t : tops)
    if (Window* w = FindPaintable(t)) {
      *msg = MSG{w->handle(), WM_PAINT, 0, 0, 0, {}};
      return true;
    }
  // Windows that cannot be painted (hidden) keep no update region.
  if (!q.timers.empty()) {
    int64_t now = ClockNowMs();
    Timer* best = nullptr;
    for (Timer& t : q.timers)
      if (t.due <= now && (!best || t.due < best->due)) best = &t;
    if (best) {
      *msg = MSG{reinterpret_cast<HWND>(best->window), WM_TIMER, best->id, 0, 0, {}};
      // Counted from now, so missed periods are not made up: a 10 ms timer due at 100 and taken at
      // 135 fires once and is next due at 145.
      if (remove) best->due = now + best->period;
      return true;
    }
  }
  return false;
}

// Returns -1 without timers and 0 when one is due already.
int64_t NextTimerWait(Queue& q) {
  if (q.timers.empty()) return -1;
  int64_t now = ClockNowMs();
  int64_t best = INT64_MAX;
  for (const Timer& t : q.timers) best = std::min(best, t.due - now);
  return std::max<int64_t>(0, best);
}

}  // namespace

// Returns true when PeekInternal should find something, false on a timeout or a plain wake. A
// negative timeout waits without limit, though a timer still shortens it.
bool WaitMessage(int64_t timeout_ms) {
  Queue& q = ThisQueue();
  int64_t timer_wait = NextTimerWait(q);
  int64_t wait = timeout_ms;
  if (timer_wait >= 0 && (wait < 0 || timer_wait < wait)) wait = timer_wait;
  // Fake time moves only when Advance is called, so a timed wait would measure the wrong clock;
  // the thread waits for Advance to wake it instead.
  bool fake = g_clock && !g_clock->IsReal();
  int64_t start = ClockNowMs();
  for (;;) {
    {
      std::lock_guard lock(q.mutex);
      if (!q.posted.empty()) return true;
      if (q.woken) {
        q.woken = false;
        return false;
      }
    }
    if (q.quit) return true;
    for (Window* t : q.top_levels)
      if (FindPaintable(t)) return true;
    // Tested before the timeout, so a wait cut short for a timer ends with true.
    if (NextTimerWait(q) == 0) return true;
    int64_t elapsed = ClockNowMs() - start;
    if (wait >= 0 && elapsed >= wait) return false;
    if (DisplayAvailable() && !fake) {
      // Here other threads end the wait through DisplayWake; the loop then tests everything again.
      DisplayWait(wait < 0 ? -1 : wait - elapsed);
      DisplayPump();
      continue;
    }
    std::unique_lock lock(q.mutex);
    // Checked again under the lock that the wait releases; a message posted since the first check
    // would otherwise go unnoticed.
    if (!q.posted.empty() || q.woken) continue;
    if (wait < 0 || fake) {
      // No predicate is needed, as a spurious wake-up just goes round the loop.
      q.cv.wait(lock);
    } else {
      q.cv.wait_for(lock, std::chrono::milliseconds(wait - elapsed));
    }
  }
}

void WakeThreadOf(HWND hwnd) {
  Queue* q = nullptr;
  if (hwnd) {
    std::lock_guard lock(g_registry_mutex);
    auto it = g_windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it != g_windows.end()) q = it->second->queue;
  }
  if (!q) return;
  {
    std::lock_guard lock(q->mutex);
    // The flag makes the wake stick even if the thread has not begun to wait yet.
    q->woken = true;
  }
  q->cv.notify_all();
  if (q->thread != std::this_thread::get_id()) DisplayWake();
}

// The waker is bound to the thread that makes it and may be called from another one.
std::function<void()> MakeThreadWaker() {
  Queue* q = &ThisQueue();  // queues live as long as the program
  return [q] {
    {
      std::lock_guard lock(q->mutex);
      q->woken = true;
    }
    q->cv.notify_all();
    if (q->thread != std::this_thread::get_id()) DisplayWake();
  };
}

int GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max) {
  Queue& q = ThisQueue();
  for (;;) {
    if (PeekInternal(q, msg, true)) return msg->message == WM_QUIT ? 0 : 1;
    // The result does not matter: after a plain wake the loop peeks again and, if nothing is
    // there, waits again.
    WaitMessage(-1);
  }
}

bool PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove) {
  return PeekInternal(ThisQueue(), msg, (remove & PM_REMOVE) != 0);
}

bool TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return false;
  int vk = static_cast<int>(msg->wParam);
  Queue& q = ThisQueue();
  // Reads the state noted by NoteKey, so Shift counts only once its key message has been taken
  // from the queue.
  bool shift = q.keys[VK_SHIFT] & 0x80;
  char c = 0;
  if (vk >= 'A' && vk <= 'Z')
    c = shift ? static_cast<char>(vk) : static_cast<char>(vk - 'A' + 'a');
  else if (vk >= '0' && vk <= '9')
    c = static_cast<char>(vk);
  else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE)
    c = static_cast<char>(vk);
  if (!c) return false;
  // Goes to the end of the queue, behind messages that are already waiting.
  PostInternal(q, MSG{msg->hwnd, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), msg->lParam, 0, {}});
  return true;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  Window* w = Find(msg->hwnd);
  if (!w) return 0;
  Queue& q = *w->queue;
  // Handlers may run message loops of their own, so the outer message is put back afterwards.
  const MSG* prev = t_current;
  t_current = msg;
  LRESULT r = 0;
  // During a thumb drag the mouse messages go to the scroll bar and the window's procedure does
  // not see them.
  if (w->vscroll.tracking && (msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONUP)) {
    ScrollBarTrack(w, POINT{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)}, msg->message == WM_LBUTTONUP);
  } else {
    q.dispatch_depth++;
    r = SendTo(w, msg->message, msg->wParam, msg->lParam);
    q.dispatch_depth--;
    if (msg->message == WM_PAINT) {
      // A procedure that did not validate its window is not asked again and again.
      if (Window* still = Find(msg->hwnd); still && still->invalid) ValidateRect(msg->hwnd, nullptr);
    }
  }
  t_current = prev;
  // After an outermost dispatch, windows destroyed by the handler are freed here, so w must not be
  // used below.
  FreeGraveyard(q);
  return r;
}

// May be called from any thread. Returns false for a window that is gone; one destroyed later has
// its messages dropped by PeekInternal.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Queue* q = nullptr;
  {
    std::lock_guard lock(g_registry_mutex);
    auto it = g_windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == g_windows.end() || it->second->destroyed) return false;
    q = it->second->queue;
  }
  PostInternal(*q, MSG{hwnd, msg, wParam, lParam, static_cast<DWORD>(ClockNowMs()), {}});
  return true;
}

// Posts to the calling thread itself. With no window the message is never dropped, but
// DispatchMessage ignores it, so the loop must handle it.
bool PostThreadMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  PostInternal(ThisQueue(), MSG{nullptr, msg, wParam, lParam, static_cast<DWORD>(ClockNowMs()), {}});
  return true;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  if (w->queue->thread != std::this_thread::get_id()) return 0;  // UI thread only
  Queue& q = *w->queue;
  LRESULT r = SendTo(w, msg, wParam, lParam);
  // An outermost send may free destroyed windows, so callers must look up any Window pointer again
  // afterwards.
  FreeGraveyard(q);
  return r;
}

void PostQuitMessage(int exit_code) {
  Queue& q = ThisQueue();
  // Just a flag; GetMessage returns 0 for it once the posted messages are used up.
  q.quit = true;
  q.quit_code = exit_code;
}

// ---- Timers -----------------------------------------------------------------

uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT period_ms) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  Queue& q = *w->queue;
  int64_t period = std::max<int64_t>(10, period_ms);  // Windows' shortest period
  // The same window and id restart the existing timer with the new period.
  for (Timer& t : q.timers)
    if (t.window == w->id && t.id == id) {
      t.period = period;
      t.due = ClockNowMs() + period;
      return id;
    }
  q.timers.push_back(Timer{w->id, id, period, ClockNowMs() + period});
  // A thread already waiting chose its wait time before this timer existed and must choose again.
  WakeThreadOf(hwnd);
  return id;
}

// Works on the calling thread's timers. WM_TIMER is never queued in advance, so none is left over
// from a killed timer.
bool KillTimer(HWND hwnd, uintptr_t id) {
  Queue& q = ThisQueue();
  uintptr_t wid = reinterpret_cast<uintptr_t>(hwnd);
  size_t before = q.timers.size();
  q.timers.erase(
      std::remove_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.window == wid && t.id == id; }),
      q.timers.end());
  return q.timers.size() != before;
}

void SetClock(Clock* clock) { g_clock = clock; }

int64_t ClockNowMs() {
  if (g_clock) return g_clock->NowMs();
  using namespace std::chrono;
  // The steady clock does not jump when the system time is set; its values are good only for
  // differences.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t FakeClock::NowMs() { return now_.load(); }

void FakeClock::Advance(int64_t ms) {
  now_ += ms;
  // The queues are copied so that the registry lock is released before their own locks are taken.
  std::vector<Queue*> queues;
  {
    std::lock_guard lock(g_registry_mutex);
    for (auto& [tid, q] : g_queues) queues.push_back(q.get());
  }
  // Marked woken under the queue's lock, so that a wait that began before
  // the clock moved cannot miss it.
  for (Queue* q : queues) {
    {
      std::lock_guard lock(q->mutex);
      q->woken = true;
    }
    q->cv.notify_all();
  }
}

// ---- Focus and activation ---------------------------------------------------

HWND SetFocus(HWND hwnd) {
  Queue& q = ThisQueue();
  HWND old = q.focus ? q.focus->handle() : nullptr;
  Window* w = hwnd ? Find(hwnd) : nullptr;
  if (hwnd && !w) return nullptr;
  if (w) {
    Window* top = TopLevel(w);
    // Activation comes first and may give the focus to the top-level window itself; the call below
    // then moves it on to w.
    if (top != q.active && VisibleChain(top)) SetActiveWindow(top->handle());
  }
  SetFocusInternal(q, w);
  return old;
}

HWND GetFocus() {
  Queue& q = ThisQueue();
  return q.focus && !q.focus->destroyed ? q.focus->handle() : nullptr;
}

// A child is accepted and stands for its top-level window. Returns the window that was active
// before, also when nothing changes.
HWND SetActiveWindow(HWND top_level) {
  Queue& q = ThisQueue();
  Window* w = Find(top_level);
  HWND old = q.active ? q.active->handle() : nullptr;
  if (!w) return old;
  w = TopLevel(w);
  if (q.active == w) return old;
  Window* prev = q.active;
  q.active = w;
  if (prev && !prev->destroyed) SendTo(prev, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(w->handle()));
  SendTo(w, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(prev ? prev->handle() : nullptr));
  // The handlers may have activated another window, so that is checked again. A focus already
  // inside the window stays where it is.
  if (q.active == w && (!q.focus || TopLevel(q.focus) != w)) SetFocusInternal(q, w);
  return old;
}

HWND GetActiveWindow() {
  Queue& q = ThisQueue();
  return q.active && !q.active->destroyed ? q.active->handle() : nullptr;
}

bool SetForegroundWindow(HWND top_level) {
  if (!Find(top_level)) return false;
  SetActiveWindow(top_level);
  return true;
}

HWND SetCapture(HWND hwnd) {
  Queue& q = ThisQueue();
  HWND old = q.capture ? q.capture->handle() : nullptr;
  // Null or a dead handle ends the capture.
  q.capture = Find(hwnd);
  return old;
}

bool ReleaseCapture() {
  ThisQueue().capture = nullptr;
  return true;
}

HWND GetCapture() {
  Queue& q = ThisQueue();
  return q.capture ? q.capture->handle() : nullptr;
}

int16_t GetKeyState(int vk) {
  Queue& q = ThisQueue();
  // The high bit makes the result negative while the key is down.
  return (q.keys[vk & 0xFF] & 0x80) ? static_cast<int16_t>(0x8000) : 0;
}

bool FocusCuesShown(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && TopLevel(w)->cues_shown;
}

bool TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  if (!tme || !(tme->dwFlags & TME_LEAVE)) return false;
  Window* w = Find(tme->hwndTrack);
  if (!w) return false;
  Queue& q = *w->queue;
  if (q.hover != w) {
    // Not under the mouse: the leave comes at once.
    PostInternal(q, MSG{w->handle(), WM_MOUSELEAVE, 0, 0, 0, {}});
    return true;
  }
  // A queue tracks one window at a time, so a new request replaces the earlier one.
  q.track_leave = w;
  return true;
}

// ---- Screen and DPI ---------------------------------------------------------

int GetSystemMetrics(int index) {
  RECT screen = g_screen, work = g_work;
  // If no display answers, the defaults copied above stay in place. A screen set by a test takes
  // precedence over the real one.
  if (!g_test_screen) DisplayScreen(&screen, &work);
  switch (index) {
    case SM_CXSCREEN: return screen.right - screen.left;
    case SM_CYSCREEN: return screen.bottom - screen.top;
    case SM_CXVSCROLL: return Scale(17);
    case SM_CXICON:
    case SM_CYICON: return Scale(32);
    case SM_CXSMICON:
    case SM_CYSMICON: return Scale(16);
    default: return 0;
  }
}

bool GetWorkArea(RECT* rect) {
  RECT screen = g_screen, work = g_work;
  if (!g_test_screen) DisplayScreen(&screen, &work);
  *rect = work;
  return true;
}

int GetDpi() { return g_test_dpi > 0 ? g_test_dpi : 96; }

// ---- Hooks ------------------------------------------------------------------

namespace detail {
const std::function<int(const test::MessageBoxCall&)>& MessageBoxHook() { return g_box_hook; }
const std::function<std::optional<std::string>(const OpenFileRequest&)>& OpenFileHook() { return g_file_hook; }
const std::function<std::vector<std::string>(const OpenFileRequest&)>& OpenFilesHook() { return g_files_hook; }
}  // namespace detail

namespace test {

void SetScreen(int32_t width, int32_t height, const RECT& work_area) {
  g_test_screen = true;
  g_screen = RECT{0, 0, width, height};
  g_work = work_area;
}

// Windows already open keep their size and get no message; 0 brings back 96.
void SetDpi(int dpi) { g_test_dpi = dpi; }

void SetMessageBoxHook(std::function<int(const MessageBoxCall&)> hook) { g_box_hook = std::move(hook); }

void SetOpenFileHook(std::function<std::optional<std::string>(const OpenFileRequest&)> hook) {
  g_file_hook = std::move(hook);
}

void SetOpenFilesHook(std::function<std::vector<std::string>(const OpenFileRequest&)> hook) {
  g_files_hook = std::move(hook);
}

// Handles what is ready now, due timers included, but does not wait for later ones. WM_QUIT is
// consumed and ends the run with false.
bool PumpUntilIdle() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) return false;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return true;
}

void Reset() {
  Queue& q = ThisQueue();
  std::vector<Window*> tops = q.top_levels;
  for (Window* t : tops)
    if (!t->destroyed) DestroyWindow(t->handle());
  {
    // Other threads may still be posting, so these two fields need the lock.
    std::lock_guard lock(q.mutex);
    q.posted.clear();
    q.woken = false;
  }
  q.quit = false;
  q.timers.clear();
  q.focus = q.active = q.capture = q.hover = q.track_leave = nullptr;
  std::memset(q.keys, 0, sizeof(q.keys));
  q.last_click_window = 0;
  q.graveyard.clear();
  // Classes registered by a test go; the built-in ones stay.
  for (auto it = g_classes.begin(); it != g_classes.end();) {
    const std::string& n = it->first;
    // The built-in classes must stay, because their registration runs once per process and would
    // not add them again. Names that begin with "Layer" are kept as well.
    if (n == "BUTTON" || n == "STATIC" || n == "COMBOBOX" || n == "ComboLBox" || n == "SysListView32" ||
        n == "LISTBOX" || n.rfind("Layer", 0) == 0)
      ++it;
    else
      it = g_classes.erase(it);
  }
  // Test settings go after the windows, so handlers run during their destruction still see the
  // test's clock, screen and DPI.
  g_box_hook = nullptr;
  g_file_hook = nullptr;
  g_files_hook = nullptr;
  g_test_dpi = 0;
  g_test_screen = false;
  g_clock = nullptr;
}

}  // namespace test

}  // namespace win
