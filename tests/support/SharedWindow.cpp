/*
 * Opens the window in the initialiser of a function-local static, so one attempt serves the whole
 * process and later calls get its stored result, window or failure text.
 */
#include "support/SharedWindow.h"

#include "support/LogCapture.h"

SdlWindow* SharedWindow(std::string& failure) {
    // Declared before window, whose initialiser writes to it.
    static std::string openFailure;
    static SdlWindow* window = [] {
        LogCapture log;
        SdlWindow* opened = new SdlWindow();
        if (opened->Open()) return opened;
        openFailure = "no window or OpenGL 4.3 context: is DISPLAY set?";
        for (const CapturedLog& message : log.Messages()) openFailure += "\n" + message.text;
        return static_cast<SdlWindow*>(nullptr);
    }();
    failure = openFailure;
    return window;
}
