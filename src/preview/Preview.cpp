/*
 * Carries one preview from its arguments to an exit status. The folder is entered before audio or
 * window exist, so the relative file names used from then on resolve inside the production.
 */
#include "preview/Preview.h"

#include "app/CommandLine.h"
#include "app/ProductionFiles.h"
#include "platform/SdlAudio.h"
#include "platform/SdlPreviewWindow.h"
#include "preview/PreviewOptions.h"
#include "preview/PreviewRun.h"
#include "system/DebugOutput.h"
#include "system/Logger.h"
#include "system/System.h"

int RunPreview(const std::vector<std::string>& arguments) {
    DebugOutput::Install();
    PreviewOptions options;
    std::string error;
    if (!ParsePreviewOptions(arguments, options, error))
        return ReportUsageError("preview", error, PreviewUsage());
    // Watched and read from there, as when started inside it.
    if (!EnterProductionFolder(options.folder)) return ExitStatus::Failure;
    SdlAudio audio;
    audio.ReportDevices();
    audio.Open();
    audio.LoadMusic(System::ToWide(ProductionFiles::Music));

    SdlPreviewWindow window;
    if (!window.Open(options.widthPx, options.heightPx)) return ExitStatus::Failure;
    {
        // The inner scope destroys the run, which was handed references to audio and window,
        // before the audio is closed.
        PreviewRun run(options, audio, window);
        run.Run();
    }
    audio.Close();
    return ExitStatus::Success;
}
