// Forms and the application object.
//
// A form is a top-level window of the framework's own class. It is made when first needed
// (shown, or asked for its handle, or when a child needs its window) and shown only on Show.
// The application object keeps the title every error box carries, runs the message loop and
// turns exceptions that reach a window procedure into the framework's error box.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>

#include "Controls.h"

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };
enum TPosition { poDesigned, poScreenCenter, poDesktopCenter };
enum TCloseAction { caNone, caHide, caFree };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }

    // The size of the client area; with no border it is the size of the window.
    void SetClientWidth(int Value);
    void SetClientHeight(int Value);

    void SetVisible(bool Value) override;
    // Raise OnCreate (once) if not yet done, make the window, place it and show it.
    void Show();
    void Hide() { SetVisible(false); }
    // Ask OnClose what to do (caHide by default): caHide hides, caFree deletes the form once
    // the current message is done, caNone does nothing. Closing the main form ends the
    // application's message loop.
    void Close();
    // Delete the form once the messages now waiting are handled.
    void Release();

    // Raises OnCreate the first time; Application->CreateForm calls it after construction.
    void DoCreate();

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;
    TNotifyEvent OnDestroy;

    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;

private:
    void PlaceOnScreen();

    TFormBorderStyle FBorderStyle = bsSizeable;
    TPosition FPosition = poDesigned;
    bool FCreated = false;
    bool FPlaced = false;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

// The text of the framework's error box for an error message: the message, with a full stop
// appended when its last character sorts after "." (so "...!" stays as it is).
std::wstring ErrorBoxText(const std::wstring& Message);
// The message of the exception in flight (or of E), as the error box shows it.
std::wstring ExceptionMessage(const std::exception& E);

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // COM for the calling thread as a single-threaded apartment, undone when the application
    // object goes.
    void Initialize();

    // Caption of every error box; the module's file name without extension until set.
    const std::wstring& Title() const { return FTitle; }
    void SetTitle(const std::wstring& Value) { FTitle = Value; }

    // Construct a form owned by the application and raise its OnCreate; the first one becomes
    // the main form.
    template <class T> T* CreateForm()
    {
        T* Form = new T(this);
        try {
            if (!FMainForm)
                FMainForm = Form;
            Form->DoCreate();
        } catch (...) {
            delete Form;
            throw;
        }
        return Form;
    }
    TCustomForm* MainForm() const { return FMainForm; }

    // Show the main form and dispatch messages until Terminate (or WM_QUIT).
    void Run();
    // Dispatch the messages waiting now; a WM_QUIT among them sets Terminated.
    void ProcessMessages();
    // Ask the message loop to end (posts WM_QUIT).
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // Call from a catch block: OnException if set, else ShowException. Never throws.
    void HandleException(TObject* Sender);
    // The framework's error box: ErrorBoxText of the message, Title as caption, error icon, OK.
    virtual void ShowException(const std::exception& E);

    TExceptionEvent OnException;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::wstring FTitle;
    TCustomForm* FMainForm = nullptr;
    bool FTerminated = false;
    bool FComInitialized = false;
};

// The application object of the module, made at load and deleted at unload.
extern TApplication* Application;
