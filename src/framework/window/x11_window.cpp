// The editor's X11/GLX window shell with Dear ImGui (see x11_window.h).
#include "framework/window/x11_window.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "framework/window/x11_clipboard.h"
#include "framework/window/x11_errors.h"
#include "framework/window/x11_input.h"
#include "toolkit/fonts.h"

namespace tw::framework {
namespace {

// Dear ImGui keeps one current context per process, not per thread: every use of an editor's
// context (its frames, creation and teardown) holds this lock, so editors on different threads
// never see each other's context.
std::mutex& imgui_lock() {
  static std::mutex m;
  return m;
}

constexpr long event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                            LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask;

// The GLX context of the calling thread, so a frame can hand it back to the host.
struct GlxCurrent {
  Display* display = glXGetCurrentDisplay();
  GLXDrawable draw = glXGetCurrentDrawable();
  GLXDrawable read = glXGetCurrentReadDrawable();
  GLXContext context = glXGetCurrentContext();
};

// Picks a double-buffered RGBA8 config with depth 24 and stencil 8 whose visual has the
// parent's depth where one exists (pixels of a child of another depth cannot be read back
// through the parent).
GLXFBConfig choose_config(Display* display, int screen, int parent_depth, XVisualInfo** visual) {
  const int attributes[] = {GLX_X_RENDERABLE,
                            True,
                            GLX_DRAWABLE_TYPE,
                            GLX_WINDOW_BIT,
                            GLX_RENDER_TYPE,
                            GLX_RGBA_BIT,
                            GLX_X_VISUAL_TYPE,
                            GLX_TRUE_COLOR,
                            GLX_RED_SIZE,
                            8,
                            GLX_GREEN_SIZE,
                            8,
                            GLX_BLUE_SIZE,
                            8,
                            GLX_ALPHA_SIZE,
                            8,
                            GLX_DEPTH_SIZE,
                            24,
                            GLX_STENCIL_SIZE,
                            8,
                            GLX_DOUBLEBUFFER,
                            True,
                            None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
  if (!configs) return nullptr;
  GLXFBConfig chosen = nullptr;
  for (int pass = 0; pass < 2 && !chosen; ++pass) {
    for (int i = 0; i < count && !chosen; ++i) {
      int r = 0, g = 0, b = 0, a = 0, d = 0, s = 0;
      glXGetFBConfigAttrib(display, configs[i], GLX_RED_SIZE, &r);
      glXGetFBConfigAttrib(display, configs[i], GLX_GREEN_SIZE, &g);
      glXGetFBConfigAttrib(display, configs[i], GLX_BLUE_SIZE, &b);
      glXGetFBConfigAttrib(display, configs[i], GLX_ALPHA_SIZE, &a);
      glXGetFBConfigAttrib(display, configs[i], GLX_DEPTH_SIZE, &d);
      glXGetFBConfigAttrib(display, configs[i], GLX_STENCIL_SIZE, &s);
      if (r != 8 || g != 8 || b != 8 || a != 8 || d != 24 || s != 8) continue;
      XVisualInfo* vi = glXGetVisualFromFBConfig(display, configs[i]);
      if (!vi) continue;
      if (pass == 1 || vi->depth == parent_depth) {
        chosen = configs[i];
        *visual = vi;
      } else {
        XFree(vi);
      }
    }
  }
  XFree(configs);
  return chosen;
}

bool has_extension(const char* list, const char* name) {
  if (!list) return false;
  size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)); p += n) {
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  }
  return false;
}

// Frames are paced by the timer, not the display's refresh.
void disable_vsync(Display* display, int screen, GLXDrawable drawable) {
  const char* ext = glXQueryExtensionsString(display, screen);
  if (has_extension(ext, "GLX_EXT_swap_control")) {
    using Fn = void (*)(Display*, GLXDrawable, int);
    auto fn = reinterpret_cast<Fn>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
    if (fn) fn(display, drawable, 0);
  } else if (has_extension(ext, "GLX_MESA_swap_control")) {
    using Fn = int (*)(unsigned int);
    auto fn = reinterpret_cast<Fn>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
    if (fn) fn(0);
  }
}

}  // namespace

struct EditorWindow::Impl {
  Config config;
  Display* display = nullptr;
  int screen = 0;
  Window window = 0;
  Colormap colormap = 0;
  XVisualInfo* visual = nullptr;
  GLXContext gl = nullptr;
  XIM im = nullptr;
  XIC ic = nullptr;
  ImGuiContext* imgui = nullptr;
  bool renderer = false;
  bool has_focus = false;
  bool gl_ok = true;
  bool window_gone = false;  // destroyed with the host's window
  std::unique_ptr<window::X11Clipboard> clipboard;
  window::InputQueue input{1.0f};
  std::chrono::steady_clock::time_point last_frame{};

  ~Impl() { destroy(); }
  bool build(std::string* error);
  void destroy();
  void on_event(XEvent& event);
  void key_event(XKeyEvent& event);
  bool window_alive();

  static const char* get_clipboard(void* user) {
    return static_cast<Impl*>(user)->clipboard->text();
  }
  static void set_clipboard(void* user, const char* text) {
    static_cast<Impl*>(user)->clipboard->set_text(text);
  }
};

bool EditorWindow::Impl::build(std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  display = window::open_own_display();
  if (!display) return fail("cannot open the X display");
  screen = DefaultScreen(display);

  XWindowAttributes parent_attributes{};
  if (!XGetWindowAttributes(display, config.parent, &parent_attributes) ||
      window::sync_and_take_error(display) != Success) {
    return fail("the parent window does not exist");
  }
  screen = XScreenNumberOfScreen(parent_attributes.screen);

  GLXFBConfig fb = choose_config(display, screen, parent_attributes.depth, &visual);
  if (!fb) return fail("no GLX config with RGBA8, depth 24 and stencil 8");

  colormap = XCreateColormap(display, RootWindow(display, screen), visual->visual, AllocNone);
  XSetWindowAttributes attributes{};
  attributes.colormap = colormap;
  attributes.border_pixel = 0;
  attributes.background_pixmap = None;
  attributes.event_mask = event_mask;
  window = XCreateWindow(display, config.parent, 0, 0, config.width, config.height, 0,
                         visual->depth, InputOutput, visual->visual,
                         CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attributes);
  if (window::sync_and_take_error(display) != Success) {
    window = 0;
    return fail("cannot create the child window");
  }

  gl = glXCreateNewContext(display, fb, GLX_RGBA_TYPE, nullptr, True);
  if (!gl || window::sync_and_take_error(display) != Success) return fail("no GLX context");

  im = XOpenIM(display, nullptr, nullptr, nullptr);
  if (im) {
    ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window,
                   XNFocusWindow, window, nullptr);
    if (ic) {
      long filter = 0;
      XGetICValues(ic, XNFilterEvents, &filter, nullptr);
      XSelectInput(display, window, event_mask | filter);
    }
  }
  clipboard = std::make_unique<window::X11Clipboard>(display, window);
  input = window::InputQueue(config.ui_scale);

  XMapWindow(display, window);
  if (window::sync_and_take_error(display) != Success) return fail("cannot map the window");

  GlxCurrent previous;
  if (!glXMakeCurrent(display, window, gl)) return fail("cannot make the GLX context current");
  disable_vsync(display, screen, window);
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = version ? std::atoi(version) : 0;

  {
    std::lock_guard lock(imgui_lock());
    ImGuiContext* previous_imgui = ImGui::GetCurrentContext();
    IMGUI_CHECKVERSION();
    imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "tracewinder_x11";
    io.BackendPlatformUserData = this;
    io.ClipboardUserData = this;
    io.GetClipboardTextFn = get_clipboard;
    io.SetClipboardTextFn = set_clipboard;
    window::InputQueue::set_key_map(io);
    // Tab moves the keyboard focus (the toolkit), Space and Return press the focused widget.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.DisplayFramebufferScale = ImVec2(config.ui_scale, config.ui_scale);
    io.FontGlobalScale = 1.0f / config.ui_scale;
    toolkit::install_fonts(*io.Fonts, config.ui_scale);
    // The renderer needs OpenGL 3.0 (GLSL 1.30), which its loader checks.
    renderer = major >= 3 && ImGui_ImplOpenGL3_Init("#version 130");
    ImGui::SetCurrentContext(previous_imgui);
  }
  if (previous.context) {
    glXMakeContextCurrent(previous.display, previous.draw, previous.read, previous.context);
  } else {
    glXMakeCurrent(display, None, nullptr);
  }
  if (!renderer) return fail("no OpenGL 3.0 renderer");
  last_frame = std::chrono::steady_clock::now();
  return true;
}

// Binding a context to a window that no longer exists is not harmless: Mesa's software
// rasteriser then sizes the drawable from a failed geometry query and can clear buffers of
// arbitrary size for seconds. So every binding is preceded by a round trip that asks whether
// the window still exists; once it is gone it stays gone.
bool EditorWindow::Impl::window_alive() {
  if (window_gone || !window) return false;
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth)) {
    window::sync_and_take_error(display);
    window_gone = true;
  }
  return !window_gone;
}

void EditorWindow::Impl::destroy() {
  if (!display) return;
  GlxCurrent previous;
  bool current = gl && window_alive() && glXMakeCurrent(display, window, gl);
  // With no context of ours (the host destroyed its window), the renderer's GL calls must reach
  // no context at all rather than the host's; the objects then go with our context below.
  if (!current) glXMakeCurrent(display, None, nullptr);
  if (imgui) {
    std::lock_guard lock(imgui_lock());
    ImGuiContext* previous_imgui = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imgui);
    if (renderer) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(imgui);
    ImGui::SetCurrentContext(previous_imgui == imgui ? nullptr : previous_imgui);
    imgui = nullptr;
  }
  if (previous.context && previous.context != gl) {
    glXMakeContextCurrent(previous.display, previous.draw, previous.read, previous.context);
  } else {
    glXMakeCurrent(display, None, nullptr);
  }
  if (gl) glXDestroyContext(display, gl);
  gl = nullptr;
  clipboard.reset();
  if (ic) XDestroyIC(ic);
  if (im) XCloseIM(im);
  ic = nullptr;
  im = nullptr;
  if (window && !window_gone) XDestroyWindow(display, window);
  window = 0;
  if (colormap) XFreeColormap(display, colormap);
  colormap = 0;
  if (visual) XFree(visual);
  visual = nullptr;
  window::close_own_display(display);
  display = nullptr;
}

void EditorWindow::Impl::key_event(XKeyEvent& event) {
  bool pressed = event.type == KeyPress;
  // Auto-repeat: a release immediately followed by a press of the same key at the same time
  // is no release at all.
  if (!pressed && XEventsQueued(display, QueuedAfterReading)) {
    XEvent next;
    XPeekEvent(display, &next);
    if (next.type == KeyPress && next.xkey.time == event.time &&
        next.xkey.keycode == event.keycode) {
      return;
    }
  }
  KeySym keysym = XLookupKeysym(&event, 0);
  std::string text;
  if (pressed) {
    char buffer[64];
    KeySym typed = NoSymbol;
    int n = 0;
    if (ic) {
      Status status = 0;
      n = Xutf8LookupString(ic, &event, buffer, sizeof buffer - 1, &typed, &status);
      if (status != XLookupChars && status != XLookupBoth) n = 0;
    } else {
      n = XLookupString(&event, buffer, sizeof buffer - 1, &typed, nullptr);
      // Without an input method the bytes are Latin-1.
      for (int i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(buffer[i]);
        if (c < 0x80) {
          text += static_cast<char>(c);
        } else {
          text += static_cast<char>(0xc0 | (c >> 6));
          text += static_cast<char>(0x80 | (c & 0x3f));
        }
      }
      n = 0;
    }
    if (n > 0) text.assign(buffer, static_cast<size_t>(n));
  }
  input.key(keysym, pressed, event.state, text);
}

void EditorWindow::Impl::on_event(XEvent& event) {
  if (XFilterEvent(&event, None)) return;
  if (clipboard && clipboard->handle_event(event)) return;
  switch (event.type) {
    case MotionNotify:
      input.pointer_moved(event.xmotion.x, event.xmotion.y, event.xmotion.state);
      break;
    case ButtonPress:
    case ButtonRelease:
      input.button(event.xbutton.button, event.type == ButtonPress, event.xbutton.x,
                   event.xbutton.y, event.xbutton.state);
      break;
    case EnterNotify:
      input.pointer_moved(event.xcrossing.x, event.xcrossing.y, event.xcrossing.state);
      break;
    case LeaveNotify:
      input.pointer_left();
      break;
    case KeyPress:
    case KeyRelease:
      key_event(event.xkey);
      break;
    case FocusIn:
      has_focus = true;
      if (ic) XSetICFocus(ic);
      input.focus(true);
      break;
    case FocusOut:
      has_focus = false;
      if (ic) XUnsetICFocus(ic);
      input.focus(false);
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == window) window_gone = true;
      break;
    default:
      break;  // the next frame repaints everything, exposed or not
  }
}

EditorWindow::EditorWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  window_ = impl_->window;
}

EditorWindow::~EditorWindow() = default;

std::unique_ptr<EditorWindow> EditorWindow::create(const Config& config, std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->config = config;
  if (impl->config.ui_scale <= 0.0f || !std::isfinite(impl->config.ui_scale)) {
    impl->config.ui_scale = 1.0f;
  }
  // The protocol carries sizes in 16 bits and positions in signed 16 bits: a larger window
  // would silently get another size.
  if (config.width == 0 || config.height == 0 || config.width > 32767 || config.height > 32767) {
    if (error) *error = "the window size is out of the X range";
    return nullptr;
  }
  if (!impl->build(error)) return nullptr;  // ~Impl frees what was made
  return std::unique_ptr<EditorWindow>(new EditorWindow(std::move(impl)));
}

void EditorWindow::process_events() {
  Impl& w = *impl_;
  while (XPending(w.display) > 0) {
    XEvent event;
    XNextEvent(w.display, &event);
    w.on_event(event);
  }
}

void EditorWindow::frame(const std::function<void(ImGuiContext&)>& body) {
  Impl& w = *impl_;
  GlxCurrent previous;
  bool current = w.window_alive() && glXMakeCurrent(w.display, w.window, w.gl);
  // Our window is gone (the host destroyed its own): the frame still runs, drawing nowhere,
  // and never into a context of the host's.
  if (!current) glXMakeCurrent(w.display, None, nullptr);
  bool want_text = false;
  {
    std::lock_guard lock(imgui_lock());
    ImGuiContext* previous_imgui = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(w.imgui);
    ImGuiIO& io = ImGui::GetIO();
    w.input.apply(io);
    const float s = w.config.ui_scale;
    io.DisplaySize =
        ImVec2(static_cast<float>(w.config.width) / s, static_cast<float>(w.config.height) / s);
    io.DisplayFramebufferScale = ImVec2(s, s);
    auto now = std::chrono::steady_clock::now();
    float dt = std::chrono::duration<float>(now - w.last_frame).count();
    io.DeltaTime = dt > 1e-4f ? dt : 1e-4f;
    w.last_frame = now;

    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    body(*w.imgui);
    ImGui::Render();
    if (current) {
      glViewport(0, 0, static_cast<GLsizei>(w.config.width), static_cast<GLsizei>(w.config.height));
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }
    want_text = io.WantTextInput;
    ImGui::SetCurrentContext(previous_imgui);
  }
  if (current) glXSwapBuffers(w.display, w.window);
  // Typing into a text field needs the keyboard even when the pointer leaves the window.
  if (want_text && !w.has_focus && current) {
    XSetInputFocus(w.display, w.window, RevertToParent, CurrentTime);
    w.has_focus = true;
  }
  if (previous.context && previous.context != w.gl) {
    glXMakeContextCurrent(previous.display, previous.draw, previous.read, previous.context);
  } else {
    glXMakeCurrent(w.display, None, nullptr);
  }
  // The frame is on the server before the next tick (and before anyone reads the pixels).
  window::sync_and_take_error(w.display);
}

void EditorWindow::set_visible(bool visible) {
  if (visible) {
    XMapWindow(impl_->display, impl_->window);
  } else {
    XUnmapWindow(impl_->display, impl_->window);
  }
  window::sync_and_take_error(impl_->display);
}

int EditorWindow::connection_fd() const {
  return ConnectionNumber(impl_->display);
}

}  // namespace tw::framework
