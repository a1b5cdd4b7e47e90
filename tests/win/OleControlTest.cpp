// The ActiveX container and TShockwaveFlash, against the in-process stand-in for the control.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FlashDouble.h"
#include "Forms.h"
#include "Graphics.h"
#include "OleCtrls.h"
#include "ShockwaveFlashObjects_TLB.h"

namespace {

class OleControlTest : public testing::Test {
protected:
    // Each test gets COM on this thread and a freshly registered double, with Config and Log reset
    // so settings and records from an earlier test do not carry over.
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        FlashDouble::Config = {};
        FlashDouble::Log = {};
        FlashDouble::Register();
    }
    void TearDown() override
    {
        FlashDouble::Revoke();
        // Alive counts the double's live instances, so zero proves the test released every object
        // it created.
        EXPECT_EQ(FlashDouble::Log.Alive, 0) << "every instance was released";
        CoUninitialize();
    }
    std::vector<std::string>& Calls() { return FlashDouble::Log.Calls; }
};

// A container control over any class id, that records what the framework calls on it.
class TTestControl : public TOleControl {
public:
    // CreateControl runs inside the constructor, so a creation failure throws out of the new
    // expression, where the tests catch it.
    TTestControl(TComponent* AOwner, const CLSID& Id) : TOleControl(AOwner, Id) { CreateControl(); }

    IUnknown* Initialized = nullptr;
    int MouseCalls = 0;
    std::vector<UINT> Seen;
    // Zero means swallow nothing. The && Swallow check keeps message 0 from being swallowed by
    // default.
    UINT Swallow = 0;

    void WndProc(TMessage& Message) override
    {
        Seen.push_back(Message.Msg);
        // A swallowed message returns 77 and never reaches TOleControl::WndProc, so the object
        // never receives it.
        if (Message.Msg == Swallow && Swallow) {
            Message.Result = 77;
            return;
        }
        TOleControl::WndProc(Message);
    }

protected:
    void InitControlInterface(IUnknown* Obj) override
    {
        Initialized = Obj;
        // The hook is logged in the same list as the double's own calls, so the tests can check
        // its order among them.
        FlashDouble::Log.Calls.push_back("InitControlInterface");
    }
    // These counters let a test show that the framework raises no mouse events for this control.
    void MouseDown(TMouseButton, TShiftState, int, int) override { ++MouseCalls; }
    void MouseUp(TMouseButton, TShiftState, int, int) override { ++MouseCalls; }
    void MouseMove(TShiftState, int, int) override { ++MouseCalls; }
};

// A class id the tests expect COM not to know, so creation fails with REGDB_E_CLASSNOTREG.
const CLSID UnregisteredClass = {0x0B1D7A55, 0x1C2B, 0x4E8F, {0x9A, 0x10, 0x3C, 0x55, 0x7E, 0x21, 0x64, 0x0D}};

}  // namespace

TEST_F(OleControlTest, CreationConnectsTheSiteAndActivatesInTheParent)
{
    TForm Form(nullptr);
    auto* Control = new TTestControl(&Form, flashcom::CLSID_ShockwaveFlash);
    // Site first (the control asks for it), then the new state, then the subclass's hook.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetClientSite", "InitNew", "InitControlInterface"}));
    EXPECT_EQ(Control->Initialized, Control->OleObject());
    EXPECT_TRUE(FlashDouble::Log.UserMode) << "the site answers ambient UserMode";
    // There is no parent yet, so no window exists.
    EXPECT_FALSE(Control->HandleAllocated()) << "no window before a parent";

    Calls().clear();
    Control->SetBounds(3, 4, 640, 480);
    Control->SetParent(&Form);
    ASSERT_TRUE(Control->HandleAllocated()) << "a parent activates it at once";
    // DoVerb -5 is OLEIVERB_INPLACEACTIVATE, and it is the first call made once the control has a
    // parent.
    ASSERT_EQ(Calls().at(0), "DoVerb -5");
    EXPECT_FALSE(FlashDouble::Log.Called("site window differs"));
    HWND Wnd = Control->Handle();
    // Handle returns the window the object created, and FindControl maps that window back to the
    // control.
    EXPECT_EQ(Wnd, FlashDouble::Log.Window);
    EXPECT_EQ(GetParent(Wnd), Form.Handle());
    EXPECT_EQ(TWinControl::FindControl(Wnd), Control);

    Calls().clear();
    Control->SetBounds(0, 0, 640, 62);
    // Resizing an active control makes exactly one call, passing the new rectangle to
    // SetObjectRects.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetObjectRects 0 0 640 62"}));
    RECT R;
    GetClientRect(Wnd, &R);
    EXPECT_EQ(R.right, 640);
    EXPECT_EQ(R.bottom, 62);
    EXPECT_EQ(Control->Width(), 640);
    EXPECT_EQ(Control->Height(), 62);
}

TEST_F(OleControlTest, MessagesReachWndProcFirstThenTheControlsOwnProcedure)
{
    TForm Form(nullptr);
    auto* Control = new TTestControl(&Form, flashcom::CLSID_ShockwaveFlash);
    Control->SetBounds(0, 0, 100, 50);
    Control->SetParent(&Form);
    HWND Wnd = Control->Handle();

    FlashDouble::Log.Messages.clear();
    Control->Seen.clear();
    // The message passes through WndProc once and is then forwarded once to the object, with its
    // parameters unchanged.
    SendMessageW(Wnd, WM_USER + 5, 11, 22);
    ASSERT_EQ(Control->Seen, (std::vector<UINT>{WM_USER + 5}));
    ASSERT_EQ(FlashDouble::Log.Messages.size(), 1u);
    EXPECT_EQ(FlashDouble::Log.Messages[0].Msg, WM_USER + 5u);
    EXPECT_EQ(FlashDouble::Log.Messages[0].WParam, 11u);
    EXPECT_EQ(FlashDouble::Log.Messages[0].LParam, 22);

    Control->Swallow = WM_USER + 6;
    EXPECT_EQ(SendMessageW(Wnd, WM_USER + 6, 0, 0), 77);
    EXPECT_FALSE(FlashDouble::Log.Received(WM_USER + 6)) << "a message WndProc keeps stays there";

    // Mouse messages go on to the control; the framework raises no mouse events for it.
    EXPECT_EQ(SendMessageW(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)), FlashDouble::Config.MouseResult);
    SendMessageW(Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(6, 6));
    SendMessageW(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(6, 6));
    EXPECT_EQ(Control->MouseCalls, 0);
    EXPECT_TRUE(FlashDouble::Log.Received(WM_LBUTTONDOWN));
    EXPECT_TRUE(FlashDouble::Log.Received(WM_LBUTTONUP));
}

TEST_F(OleControlTest, DeletionDeactivatesClosesDisconnectsAndReleases)
{
    TComponent Owner;
    TForm Form(nullptr);
    // The owner and the parent differ, so the test can check that deletion also removes the
    // control from Owner.
    auto* Control = new TTestControl(&Owner, flashcom::CLSID_ShockwaveFlash);
    Control->SetParent(&Form);
    HWND Wnd = Control->Handle();
    Calls().clear();
    delete Control;
    // Teardown order: leave the in-place state, Close with 1 (OLECLOSE_NOSAVE), detach the site,
    // then the final release destroys the double.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"InPlaceDeactivate", "Close 1", "SetClientSite null", "Destroyed"}));
    EXPECT_FALSE(IsWindow(Wnd));
    EXPECT_EQ(Owner.ComponentCount(), 0);

    // Deleting the form first takes the control with it, the same way.
    auto* Second = new TTestControl(&Owner, flashcom::CLSID_ShockwaveFlash);
    auto* Host = new TForm(nullptr);
    Second->SetParent(Host);
    Calls().clear();
    // Deleting the parent form deletes the control through parentage, with the same teardown
    // order.
    delete Host;
    EXPECT_EQ(Calls(), (std::vector<std::string>{"InPlaceDeactivate", "Close 1", "SetClientSite null", "Destroyed"}));
    EXPECT_EQ(Owner.ComponentCount(), 0);
}

TEST_F(OleControlTest, CreationThatFailsHalfWayReleasesTheObject)
{
    TComponent Owner;
    // SetClientSite has already succeeded when InitNew fails, so that half-made state must be
    // undone.
    FlashDouble::Config.InitNewResult = E_FAIL;
    try {
        new TTestControl(&Owner, flashcom::CLSID_ShockwaveFlash);
        FAIL() << "creation succeeded";
    } catch (const EOleSysError& E) {
        EXPECT_EQ(E.ErrorCode, E_FAIL);
        EXPECT_NE(std::string(E.what()).find("IPersistStreamInit.InitNew"), std::string::npos) << E.what();
        EXPECT_NE(std::string(E.what()).find("{D27CDB6E-AE6D-11CF-96B8-444553540000}"), std::string::npos)
            << E.what();
    }
    // The control was never activated, so there is no InPlaceDeactivate, but it is still closed,
    // detached and released.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetClientSite", "InitNew", "Close 1", "SetClientSite null",
                                                 "Destroyed"}));
    EXPECT_EQ(Owner.ComponentCount(), 0) << "the half-made control left its owner";
}

TEST_F(OleControlTest, ActivationFailureLeavesTheControlReleasable)
{
    TForm Form(nullptr);
    auto* Control = new TTestControl(&Form, flashcom::CLSID_ShockwaveFlash);
    FlashDouble::Config.DoVerbResult = E_UNEXPECTED;
    // Activation happens in SetParent, so the DoVerb failure throws from there.
    EXPECT_THROW(Control->SetParent(&Form), EOleSysError);
    EXPECT_FALSE(Control->HandleAllocated());
    Calls().clear();
    delete Control;
    // Again there is no InPlaceDeactivate, because activation never succeeded.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Close 1", "SetClientSite null", "Destroyed"}));
}

TEST_F(OleControlTest, UnregisteredClassFailsCleanlyNamingTheClass)
{
    TComponent Owner;
    try {
        new TTestControl(&Owner, UnregisteredClass);
        FAIL() << "an unregistered class was created";
    } catch (const EOleSysError& E) {
        EXPECT_EQ(E.ErrorCode, REGDB_E_CLASSNOTREG);
        // The message gives the class id in braces, the system's text for the error, and the
        // HRESULT in hex.
        EXPECT_STREQ(E.what(), "Cannot create the control of class {0B1D7A55-1C2B-4E8F-9A10-3C557E21640D}: "
                               "Class not registered (0x80040154)");
    }
    EXPECT_EQ(Owner.ComponentCount(), 0);
}

TEST_F(OleControlTest, PaintToDrawsAtTheOriginClippedToTheControl)
{
    TForm Form(nullptr);
    auto* Control = new TTestControl(&Form, flashcom::CLSID_ShockwaveFlash);
    Control->SetBounds(0, 0, 8, 4);
    Control->SetParent(&Form);
    TBitmap Bitmap;
    Bitmap.SetSize(20, 10);
    // The target is the bitmap's own device context, so the results can be read back as palette
    // indices.
    const HDC DC = Bitmap.Canvas().Handle();
    POINT OriginBefore;
    // Recorded so the test can confirm that PaintTo puts the viewport origin back afterwards.
    GetViewportOrgEx(DC, &OriginBefore);

    FlashDouble::Log.Messages.clear();
    // Paints at offset (5, 3), which moves the control's 8 × 4 area to x 5..12 and y 3..6.
    Control->PaintTo(DC, 5, 3);
    // Erase, then paint, each with the bitmap's context in WParam.
    std::vector<UINT> Order;
    for (const auto& M : FlashDouble::Log.Messages)
        if (M.Msg == WM_ERASEBKGND || M.Msg == WM_PAINT) {
            Order.push_back(M.Msg);
            EXPECT_EQ(reinterpret_cast<HDC>(M.WParam), DC);
        }
    EXPECT_EQ(Order, (std::vector<UINT>{WM_ERASEBKGND, WM_PAINT}));

    // The double paints green over more than its area and blue over its left half: blue at
    // x 5..8, green at 9..12, rows 3..6; white all around (halftone 255), nothing spilled.
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 20; ++X) {
            const bool Inside = X >= 5 && X < 13 && Y >= 3 && Y < 7;
            const uint8_t Expected = !Inside ? 255 : X < 9 ? 252 : 250;  // blue 252, green 250
            ASSERT_EQ(Bitmap.ScanLine(Y)[X], Expected) << X << "," << Y;
        }
    POINT OriginAfter;
    GetViewportOrgEx(DC, &OriginAfter);
    EXPECT_EQ(OriginAfter.x, OriginBefore.x) << "the context is given back as it was";
    EXPECT_EQ(OriginAfter.y, OriginBefore.y);
}

TEST_F(OleControlTest, ShockwaveFlashCallsTheInterfaceAndNamesFailedCalls)
{
    TForm Form(nullptr);
    // The wrapper supplies its class id itself and goes through the same container path as the
    // tests above.
    auto* Flash = new TShockwaveFlash(&Form);
    Flash->SetParent(&Form);
    Flash->SetBounds(0, 0, 640, 480);
    EXPECT_EQ(Flash->Width(), 640);

    // The double records the movie passed to LoadMovie (layer 0 here) under the variable "movie".
    Flash->LoadMovie(0, L"C:\\movies\\a.swf");
    EXPECT_EQ(FlashDouble::Log.Variables[L"movie"], L"C:\\movies\\a.swf");
    Flash->Play();
    EXPECT_TRUE(FlashDouble::Log.Called("Play"));
    Flash->SetVariable(L"osdstr", L"你好");
    EXPECT_EQ(FlashDouble::Log.Variables[L"osdstr"], L"你好");
    EXPECT_EQ(Flash->GetVariable(L"osdstr"), L"你好");
    try {
        Flash->GetVariable(L"w");
        FAIL() << "an unset variable was read";
    } catch (const EOleSysError& E) {
        // The message names the interface and the method, followed by the HRESULT; E_FAIL is
        // 0x80004005.
        EXPECT_STREQ(E.what(), "IShockwaveFlash.GetVariable failed: 0x80004005");
        EXPECT_EQ(E.ErrorCode, E_FAIL);
    }

    // EmbedMovie and Menu go through IDispatch by dispid.
    Calls().clear();
    Flash->SetEmbedMovie(false);
    EXPECT_FALSE(FlashDouble::Log.EmbedMovie);
    EXPECT_FALSE(Flash->EmbedMovie());
    Flash->SetMenu(false);
    EXPECT_FALSE(Flash->Menu());
    // Each setter and each getter makes exactly one IDispatch call, in the order the calls were
    // made.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"put EmbedMovie false", "get EmbedMovie", "put Menu false",
                                                 "get Menu"}));
    FlashDouble::Config.MenuGetResult = E_ACCESSDENIED;
    try {
        Flash->Menu();
        FAIL() << "a failed property read passed";
    } catch (const EOleSysError& E) {
        // For a property the message names the class, the property and the direction;
        // E_ACCESSDENIED is 0x80070005.
        EXPECT_STREQ(E.what(), "ShockwaveFlash.Menu (get) failed: 0x80070005");
    }
}
