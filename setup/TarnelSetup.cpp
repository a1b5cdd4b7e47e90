// TarnelSetup: the program block. The application object (COM for this thread), the title every
// error box carries, the wizard's window, and its message loop until the window is closed.
#include <windows.h>

#include "Forms.h"
#include "U_setup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    try {
        Application->Initialize();
        Application->SetTitle(ProductName);
        Application->CreateForm<TForm1>();
        Application->Run();
    } catch (...) {
        Application->HandleException(nullptr);
        return 1;
    }
    return 0;
}
