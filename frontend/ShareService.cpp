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
    const bool copied = !writer_ || writer_(text);
    ShareResult result;
    if (copied) {
        lastCopied_ = text;
        result.success = true;
        showNotice();
    } else {
        result.message = "Clipboard unavailable";
        result.fullMessage = "The system clipboard refused the share text";
        engine_.log().write("share: could not copy the share text to the clipboard");
    }
    if (onDone) onDone(result);
}

// A dark strip with the message, centred 88 canvas units above the bottom edge: clear of the
// banner strip (the bottom 60 units) and of the menu's buttons.
void ClipboardShare::showNotice() {
    if (vl::GameObject* old = notice_.get()) engine_.destroy(old);
    vl::GameObject* strip = engine_.createObject("ClipboardNotice");
    auto* rect = strip->addComponent<vl::UiRect>();
    rect->anchorMin = rect->anchorMax = {0.5f, 0};
    rect->pivot = {0.5f, 0.5f};
    rect->anchoredPosition = {0, 88};
    rect->sizeDelta = {420, 52};
    auto* back = strip->addComponent<vl::UiImage>();
    back->color = {0.04f, 0.06f, 0.1f, 0.88f};
    back->raycastTarget = false;

    vl::GameObject* label = engine_.createObject("ClipboardNoticeText", strip);
    auto* labelRect = label->addComponent<vl::UiRect>();
    labelRect->anchorMin = {0, 0};
    labelRect->anchorMax = {1, 1};
    labelRect->sizeDelta = {0, 0};
    auto* text = label->addComponent<vl::UiText>();
    text->text = kNoticeText;
    text->fontSize = 28;
    text->color = {1, 1, 1, 1};
    text->align = vl::UiAlign::Center;

    engine_.destroy(strip, kNoticeSeconds);
    notice_ = strip;
}

}  // namespace vorland
