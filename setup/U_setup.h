// U_setup: the setup wizard's window, TForm1, a borderless 800 x 600 picture window that shows one
// page at a time on the white panel of its background: the licence, the installation folder, the
// progress of the installation and the closing page. Next on the folder page runs the whole
// installation (Unit2) inside the click. The unit's shell and registry helpers are declared in
// U_setupShell.h.
#pragma once

#include <string>

#include "BevelMemo.h"
#include "ComCtrls.h"
#include "GraphicCtrls.h"
#include "StdCtrls.h"
#include "U_setupShell.h"
#include "Unit2.h"

class TForm1 : public TGraphicForm, public TInstallView {
public:
    explicit TForm1(TComponent* AOwner);

    // Components, in declaration order; the form owns them.
    TImage* Image1;  // the background picture
    TImage* Image2;  // the exit hot spot over the picture's exit button
    TGroupBox* GroupBox1;  // licence page
    TBevelMemo* Memo1;
    TButton* Button1;  // Next
    TRadioButton* RadioButton1;  // accept
    TRadioButton* RadioButton2;  // decline
    TButton* Button2;  // Cancel, then Finish
    TButton* Button3;  // Back
    TGroupBox* GroupBox2;  // folder page
    TEdit* Edit1;
    TButton* Button4;  // Browse
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;
    TGroupBox* GroupBox3;  // progress page
    TLabel* Label5;
    TLabel* Label6;  // step text
    TLabel* Label7;  // percentage
    TProgressBar* ProgressBar1;
    TGroupBox* GroupBox4;  // closing page
    TLabel* Label8;
    TGroupBox* GroupBox5;  // publisher box
    TLabel* Label9;
    TLabel* Label10;

    // Event handlers.
    void FormCreate(TObject* Sender);
    void RadioButton2Click(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    // Browse: a folder chooser opening at the folder typed so far; the chosen folder, with a
    // trailing "\", replaces the text. Cancel leaves it alone.
    void Button4Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Image2Click(TObject* Sender);

    // TInstallView: the installation run's view of the window.
    std::wstring FolderText() override;
    void SetFolderText(const std::wstring& Text) override;
    void ShowProgressPage() override;
    void SetStepText(const std::wstring& Text) override;
    int ProgressMax() override;
    void SetProgress(int Position) override;
    void SetPercentText(const std::wstring& Text) override;
    void ShowClosingPage() override;
    void ProcessMessages() override;

private:
    // A component of class T owned by the form, named, placed on Parent at (Left, Top) with the
    // size Width x Height.
    template <class T>
    T* Place(const char* Name, TWinControl* Parent, int Left, int Top, int Width, int Height,
             const std::wstring& Caption = L"");
};

// The folder page's first suggestion.
inline constexpr wchar_t DefaultInstallFolder[] = L"C:\\Program Files\\OVIXSOFT\\TarnelOSDocx\\";
