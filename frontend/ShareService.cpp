/*
 * Keeps one share service per engine and provides the clipboard version of it. Callers get the
 * service from of() and pass a request with a handler; the clipboard version joins the text,
 * offers it to its writer and reports the outcome.
 */
#include "frontend/ShareService.h"

namespace vorland {

namespace {

struct ShareStatics {
    std::unique_ptr<ShareService> service;
};

}  // namespace

ShareService& ShareService::of(vl::Engine& e) {
    ShareStatics& s = e.statics<ShareStatics>();
    if (!s.service) s.service = std::make_unique<ClipboardShare>(e);
    return *s.service;
}

void ShareService::install(vl::Engine& e, std::unique_ptr<ShareService> service) {
    // The previous service is destroyed here, so references obtained earlier from of() become
    // invalid.
    e.statics<ShareStatics>().service = std::move(service);
}

ClipboardShare::ClipboardShare(vl::Engine& e, ClipboardWriter writer) : engine_(e), writer_(std::move(writer)) {}

std::string ClipboardShare::clipboardText(const ShareRequest& request) {
    if (request.text.empty()) return request.url;
    if (request.url.empty()) return request.text;
    return request.text + " " + request.url;
}

void ClipboardShare::ShowShareDialog(const ShareRequest& request, ShareHandler onDone) {
    const std::string text = clipboardText(request);
    // With no writer the copy counts as done, so the handler still hears success.
    const bool copied = !writer_ || writer_(text);
    ShareResult result;
    if (copied) {
        lastCopied_ = text;
        result.success = true;
    } else {
        result.message = "Clipboard unavailable";
        result.fullMessage = "The system clipboard refused the share text";
        engine_.log().write("share: could not copy the share text to the clipboard");
    }
    if (onDone) onDone(result);
}

}  // namespace vorland
