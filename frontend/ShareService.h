#pragma once
// Sharing the game: a share request (text and URL) handed to the platform's share dialog, whose
// completion handler hears how it went.
//
// ShareService is the dialog's interface; each engine has one (ShareService::of). On a desktop
// there is no system share sheet, so the default service, ClipboardShare, puts the share text and
// the URL on the clipboard as one line ("<text> <url>"); the screens that share say so in a toast
// when the handler reports success. The clipboard itself is injected as a writer function: a windowed
// build installs one that writes the system clipboard (e.g. through SDL_SetClipboardText), while
// headless runs and tests keep the default writer, which only records the text (lastCopied()).
// A windowed build installs its writer once, before the first share:
//     ShareService::install(engine, std::make_unique<ClipboardShare>(engine, writeSystemClipboard));
//
// The completion handler runs before ShowShareDialog returns (the clipboard answers at once), with
// success, or with a failure ("Clipboard unavailable") when the writer refused the text; a failure
// is also one log line.

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/engine.h"

namespace vorland {

struct ShareRequest {
    std::string text;
    std::string url;
};

// The outcome reported to a share's completion handler.
struct ShareResult {
    bool success = false;
    std::string message;      // short, on failure
    std::string fullMessage;  // with details, on failure
};

using ShareHandler = std::function<void(const ShareResult&)>;

class ShareService {
public:
    virtual ~ShareService() = default;
    // Shows the share dialog for the request; onDone (may be empty) hears the outcome.
    virtual void ShowShareDialog(const ShareRequest& request, ShareHandler onDone) = 0;

    // This engine's service: the installed one, else a ClipboardShare with the recording writer
    // (made on first use).
    static ShareService& of(vl::Engine& e);
    // Replaces this engine's service (null puts the default back on next use).
    static void install(vl::Engine& e, std::unique_ptr<ShareService> service);
};

class ClipboardShare : public ShareService {
public:
    // Writes text to the clipboard; false when the clipboard refused it.
    using ClipboardWriter = std::function<bool(const std::string& text)>;

    // An empty writer records the text only (headless runs, tests).
    ClipboardShare(vl::Engine& e, ClipboardWriter writer = {});

    void ShowShareDialog(const ShareRequest& request, ShareHandler onDone) override;

    // What a request puts on the clipboard: the text, a space, the URL (either may be empty, and
    // then there is no space).
    static std::string clipboardText(const ShareRequest& request);
    // The last text handed to the clipboard, empty before the first share.
    const std::string& lastCopied() const { return lastCopied_; }

private:
    vl::Engine& engine_;
    ClipboardWriter writer_;
    std::string lastCopied_;
};

}  // namespace vorland
