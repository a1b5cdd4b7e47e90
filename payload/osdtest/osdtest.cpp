// osdtest.exe: the test program for OSD.dll (see OsdTestForm.h).
#include <windows.h>

#include "Forms.h"
#include "OsdTestForm.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    Application->Initialize();
    Application->SetTitle(L"TarnelOSD字幕控件测试");
    TOsdTestForm* Form = nullptr;
    try {
        Form = Application->CreateForm<TOsdTestForm>();
        Application->Run();
    } catch (...) {
        Application->HandleException(nullptr);
    }
    // The window goes while the program is whole: CloseOSD runs in its OnDestroy.
    delete Form;
    return 0;
}
