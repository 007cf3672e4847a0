// Forms: creation parameters and owned top-level windows, the modal loop
// with its idle event, close queries and actions, and the life cycle
// events. Message windows made by AllocateHWnd.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/AppEvents.h"
#include "ui/Application.h"
#include "ui/Forms.h"
#include "ui/MessageWindow.h"

namespace {

using FormPtr = std::unique_ptr<TForm, TFreeDeleter>;

// A form made the way the main window makes itself: the base parameters
// without WS_CHILD, so a parent window makes it an owned top-level window.
class OwnedTopLevelForm : public TForm {
 public:
  using TForm::TForm;

 protected:
  // Calls the base first so its style bits are filled in, then clears WS_CHILD; with a parent
  // window set, the window is then made owned and top-level instead of a child.
  void CreateParams(TCreateParams& params) override {
    TForm::CreateParams(params);
    params.Style &= ~WS_CHILD;
  }
};

// A plain overlapped STATIC window that stands in as the host parent; each caller destroys it with
// DestroyWindow when done.
HWND MakeHostWindow() {
  return CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                         nullptr, nullptr, nullptr);
}

// The same SetParentWindow call has two outcomes: the base parameters give a child of the host,
// while OwnedTopLevelForm gives a window that the host owns but the desktop parents.
TEST(Form, ParentWindowMakesAChildUnlessTheFormRemovesWsChild) {
  HWND host = MakeHostWindow();
  ASSERT_TRUE(host);
  {
    FormPtr plain(CreateForm<TForm>(nullptr));
    plain->SetParentWindow(host);
    // HandleNeeded creates the window without showing it, so its style and parent can be read.
    plain->HandleNeeded();
    EXPECT_TRUE(GetWindowLongPtrW(plain->Handle(), GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(GetParent(plain->Handle()), host);
  }
  {
    FormPtr owned(CreateForm<OwnedTopLevelForm>(nullptr));
    owned->SetParentWindow(host);
    owned->Show();
    HWND hwnd = owned->Handle();
    EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(GetWindow(hwnd, GW_OWNER), host);
    // For a top-level window GA_PARENT yields the desktop; the host shows up only as the owner,
    // through GW_OWNER.
    EXPECT_EQ(GetAncestor(hwnd, GA_PARENT), GetDesktopWindow());
    EXPECT_TRUE(IsWindowVisible(hwnd));
  }
  DestroyWindow(host);
}

// The client area must be exactly 672 by 511 whatever the border adds, and the form's centre must
// sit within one pixel of the work area's centre, which allows for the integer halving on both
// sides.
TEST(Form, ClientSizeAndScreenCentre) {
  FormPtr form(CreateForm<TForm>(nullptr));
  form->SetBorderIcons(biSystemMenu | biMaximize);
  form->SetClientWidth(672);
  form->SetClientHeight(511);
  form->SetPosition(poScreenCenter);
  form->HandleNeeded();
  RECT client;
  GetClientRect(form->Handle(), &client);
  EXPECT_EQ(client.right, 672);
  EXPECT_EQ(client.bottom, 511);
  const LONG_PTR style = GetWindowLongPtrW(form->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_NEAR(form->Left() + form->Width() / 2, (work.left + work.right) / 2, 1);
}

// Both handlers read member, a field of the derived class, so "create member" and "destroy member"
// are logged only if the events fire while Probe is fully built; a log of exactly two entries
// shows that Show fires neither event again.
TEST(Form, LifeCycleEventsRunOnceWithTheWholeFormAlive) {
  std::vector<std::string> log;
  struct Probe : TForm {
    std::vector<std::string>& log;
    std::string member = "member";
    explicit Probe(std::vector<std::string>& l) : TForm(nullptr), log(l) {
      OnCreate = [this](TObject*) { log.push_back("create " + member); };
      OnDestroy = [this](TObject*) { log.push_back("destroy " + member); };
    }
  };
  auto* form = CreateForm<Probe>(log);
  form->AfterConstruction();
  form->Show();
  form->Free();
  EXPECT_EQ(log, (std::vector<std::string>{"create member", "destroy member"}));
}

// OnCloseQuery is asked before OnClose: a refusal leaves the form visible and OnClose unrun, and
// an allowed close hides the form and runs OnClose once.
TEST(Form, CloseQueryCanRefuseAndOnCloseChoosesTheAction) {
  FormPtr form(CreateForm<TForm>(nullptr));
  bool allow = false;
  int closes = 0;
  form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = allow; };
  form->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  form->Show();
  SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(closes, 0);
  allow = true;
  SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(closes, 1);
}

// The form is not held by FormPtr because caFree makes it free itself; it is destroyed only later,
// when the queued messages are processed.
TEST(Form, CloseActionFreeReleasesTheFormLater) {
  bool destroyed = false;
  auto* form = CreateForm<TForm>(nullptr);
  form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  form->OnDestroy = [&](TObject*) { destroyed = true; };
  form->Show();
  form->Close();
  EXPECT_FALSE(destroyed);
  Application->ProcessMessages();
  EXPECT_TRUE(destroyed);
}

// Setting done to false makes the loop idle again at once, so the third idle call sets mrOk, and
// ShowModal returns it and hides the form.
TEST(Form, ShowModalEndsWhenTheIdleHookSetsModalResult) {
  FormPtr form(CreateForm<TForm>(nullptr));
  int idles = 0;
  Application->OnIdle = [&](TObject*, bool& done) {
    done = false;  // idle again at once, without waiting for a message
    if (++idles == 3) form->SetModalResult(mrOk);
  };
  EXPECT_EQ(form->ShowModal(), mrOk);
  Application->OnIdle = nullptr;
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  EXPECT_FALSE(form->Modal());
}

// Trace: OnActivate posts WM_CLOSE and it is refused (refusals 1); idle posts again and it is
// refused (2); the next close is allowed, and a close with no result set returns mrCancel.
TEST(Form, ModalCloseIsAskedAndCanBeRefused) {
  FormPtr form(CreateForm<TForm>(nullptr));
  int refusals = 0;
  form->OnCloseQuery = [&](TObject*, bool& canClose) {
    canClose = refusals >= 2;
    if (!canClose) ++refusals;
  };
  form->OnActivate = [&](TObject*) { PostMessageW(form->Handle(), WM_CLOSE, 0, 0); };
  Application->OnIdle = [&](TObject*, bool&) {
    if (form->ModalResult() == mrNone) PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
  };
  EXPECT_EQ(form->ShowModal(), mrCancel);
  Application->OnIdle = nullptr;
  EXPECT_EQ(refusals, 2);
}

// The other form is sampled from inside the modal loop, where it is disabled, and checked again
// afterwards, when it has been enabled once more.
TEST(Form, ModalFormDisablesOtherWindowsOfTheThread) {
  FormPtr other(CreateForm<TForm>(nullptr));
  other->Show();
  FormPtr form(CreateForm<TForm>(nullptr));
  bool otherEnabled = true;
  Application->OnIdle = [&](TObject*, bool&) {
    otherEnabled = IsWindowEnabled(other->Handle()) != FALSE;
    form->SetModalResult(mrYes);
  };
  EXPECT_EQ(form->ShowModal(), mrYes);
  Application->OnIdle = nullptr;
  EXPECT_FALSE(otherEnabled);
  EXPECT_TRUE(IsWindowEnabled(other->Handle()));
}

// The first handler sets done to true, and Idle reports true; once second is freed, only first is
// still called, so a ends at 2 and b at 1.
TEST(ApplicationEvents, IdleReachesEveryLiveComponent) {
  TComponent owner(nullptr);
  int a = 0, b = 0;
  auto* first = new TApplicationEvents(&owner);
  first->OnIdle = [&](TObject*, bool& done) {
    ++a;
    done = true;
  };
  auto* second = new TApplicationEvents(&owner);
  second->OnIdle = [&](TObject*, bool&) { ++b; };
  EXPECT_TRUE(Application->Idle());
  second->Free();
  Application->Idle();
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

TEST(MessageWindow, PostedMessagesReachTheMethodOnTheOwnThread) {
  const UINT newFrame = WM_USER + 662;
  std::vector<WPARAM> got;
  // Messages this handler does not take go to DefWindowProcW, and its result is passed back.
  HWND window = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == newFrame) got.push_back(m.WParam);
    else m.Result = DefWindowProcW(nullptr, m.Msg, m.WParam, m.LParam);
  });
  ASSERT_TRUE(window);
  PostMessageW(window, newFrame, 1, 0);
  PostMessageW(window, newFrame, 2, 0);
  // ProcessMessages delivers both posted messages in the order they were posted.
  Application->ProcessMessages();
  EXPECT_EQ(got, (std::vector<WPARAM>{1, 2}));
  DeallocateHWnd(window);
  EXPECT_FALSE(IsWindow(window));
}

// An exception thrown in the handler does not escape SendMessageW; the seam receives it as one
// message box, whose text ends with a period added after the exception message.
TEST(MessageWindow, ExceptionsAreReportedNotThrown) {
  struct Seam : TModalSeam {
    std::vector<std::wstring> texts;
    int ShowMessageBox(const TMessageRequest& r) override {
      texts.push_back(r.Text);
      return mrOk;
    }
  } seam;
  SetModalSeam(&seam);
  HWND window = AllocateHWnd([](TMessage& m) {
    if (m.Msg == WM_USER) throw Exception(L"Frame lost");
  });
  SendMessageW(window, WM_USER, 0, 0);
  DeallocateHWnd(window);
  // The seam is detached before the local goes out of scope.
  SetModalSeam(nullptr);
  EXPECT_EQ(seam.texts, (std::vector<std::wstring>{L"Frame lost."}));
}

}  // namespace
