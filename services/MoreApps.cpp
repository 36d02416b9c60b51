#include "services/MoreApps.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_focus.h"
#include "platform/net/asset_loader.h"
#include "platform/store/settings.h"
#include "services/AppCard.h"
#include "services/AppCardPool.h"

namespace vorland {

std::string appIdField(int32_t id) { return std::to_string(id); }

std::optional<int32_t> parseAppId(std::string_view text) {
    const std::string t = trimmed(text);
    if (t.empty()) return std::nullopt;
    int32_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars stops at the first character it can't use, so "12a" yields 12 without an error
    // and the end check has to refuse it. "2147483648" fails through ec as out of range, and "+5"
    // fails because from_chars takes no plus sign.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

bool MoreApps::popupHasInput(vl::Engine& e) {
    const Statics& s = statics(e);
    // Btn_Close has already hidden the popup by now, so without this test the key press or click
    // that closed it would count as free input in the same frame.
    if (s.closedOnFrame == e.time().frameCount) return true;
    const MoreApps* m = s.Instance.get();
    const vl::GameObject* popup = m ? m->morepopup.get() : nullptr;
    return popup && popup->activeInHierarchy();
}

void MoreApps::registerMethods(vl::Methods<MoreApps>& m) {
    m.add("ShowMoreApps", &MoreApps::ShowMoreApps);
    m.add("Btn_Close", &MoreApps::Btn_Close);
    m.add("GetMoreApps", &MoreApps::GetMoreApps);
    m.add("DownloadImages", &MoreApps::DownloadImages);
    m.add("FillMoreAppsPopup", &MoreApps::FillMoreAppsPopup);
}

std::string MoreApps::secondsSinceStart() {
    char buf[32];
    // Seven significant digits: 12.3456789 is narrowed to float and printed as "12.34568".
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(static_cast<float>(engine().time().unscaledTime)));
    return buf;
}

void MoreApps::showButton(bool on) {
    if (vl::GameObject* b = BtnMoreApps.get()) b->setActive(on);
}

void MoreApps::scrollToTop() {
    if (vl::UiScrollView* s = scrollmoreapps.get())
        s->setNormalizedPosition(vl::Vec2(s->normalizedPosition().x, 1.0f));
}

void MoreApps::readEnvironment() {
    Statics& s = statics(engine());
    auto get = [&](std::string_view name) -> const char* {
        const std::string n(name);
        return s.environment ? s.environment(n.c_str()) : std::getenv(n.c_str());
    };
    if (const char* url = get(kUrlVariable); url && *url) moreappsurl = url;
    if (const char* id = get(kIdVariable); id && *id) {
        if (std::optional<int32_t> v = parseAppId(id)) MoreappID = *v;
        else engine().log().write("MoreApps: " + std::string(kIdVariable) + " is not a decimal id; using " +
                                  appIdField(MoreappID));
    }
}

void MoreApps::awake() {
    vl::Engine& e = engine();
    Statics& s = statics(e);
    if (MoreApps* live = s.Instance.get(); live && live != this) {
        // The live catalogue keeps its popup; the menu button belongs to the scene now shown.
        if (BtnMoreApps) {
            live->BtnMoreApps = BtnMoreApps;
            live->showButton(s.isMoreAppReady);
        }
        e.destroy(&gameObject());
        return;
    }
    // Comes before GetMoreApps and the stored-id check below, as both use the values it may
    // replace.
    readEnvironment();
    showButton(false);
    s.isMoreAppReady = false;
    s.Instance = vl::CompRef<MoreApps>(this);
    GetMoreApps();
    e.dontDestroyOnLoad(&gameObject());
    vl::Settings& settings = e.settings();
    // hasKey is needed because getInt falls back to 0: with MoreappID 0 and nothing stored, the
    // comparison alone would match and the cache would not be deleted.
    if (settings.hasKey(kStoredIdKey) && settings.getInt(kStoredIdKey, 0) == MoreappID) return;
    settings.setInt(kStoredIdKey, MoreappID);
    e.assets().deleteAll();
}

void MoreApps::onDestroy() {
    Statics& s = statics(engine());
    // A duplicate destroyed by awake also ends here, and it must not unregister the live object.
    if (s.Instance.get() == this) s.Instance.reset();
}

void MoreApps::GetMoreApps() {
    vl::Engine& e = engine();
    e.log().write("GetMoreApps Initialized.." + secondsSinceStart());
    // onReply drops replies while this flag is set, so it has to be clear for the new answer to be
    // used.
    statics(e).isMoreAppReady = false;
    const vl::Form form{{"app_id", trimmed(appIdField(MoreappID))}};
    vl::CompRef<MoreApps> self(this);
    e.assets().fetchText(moreappsurl, form, true, [self](const std::string& text) {
        MoreApps* m = self.get();
        // false tells the loader that the reply was no use and its stored one may serve; with the
        // object gone nobody needs either, hence true.
        return m ? m->onReply(text) : true;
    });
}

bool MoreApps::onReply(const std::string& text) {
    vl::Engine& e = engine();
    if (statics(e).isMoreAppReady) return true;  // the catalogue shown stays as it is
    MoreappsArray parsed;
    std::string error;
    if (!readMoreappsArray(text, parsed, error)) {
        e.log().write("MoreApps: unreadable catalogue reply: " + error);
        return false;
    }
    // A reply such as {} parses and replaces FreshData, yet returns false because it brought no
    // list. The flag is taken before parsed is moved from.
    const bool hasOutput = parsed.output.has_value();
    FreshData = std::move(parsed);
    DownloadImages();
    return hasOutput;
}

void MoreApps::DownloadImages() {
    vl::Engine& e = engine();
    statics(e).isMoreAppReady = false;
    index = 0;
    // Raised before the early return, so icons still under way for the previous list are dropped
    // even when the new reply has no output.
    const uint64_t sync = ++sync_;
    if (!FreshData || !FreshData->output) return;
    const std::vector<MoreAppsData>& entries = *FreshData->output;
    vl::CompRef<MoreApps> self(this);
    for (size_t i = 0; i < entries.size(); ++i) {
        // An entry without appIcon is requested too: completion compares the number of answers
        // with the number of entries, so a skipped entry would leave the sync unfinished.
        e.assets().fetchImage(trimmed(entries[i].appIcon.value_or("")), kIconLifetimeSeconds,
                              [self, sync, i](std::shared_ptr<vl::Texture> tex) {
                                  MoreApps* m = self.get();
                                  if (m && m->sync_ == sync) m->OnDownloadIcon(i, std::move(tex));
                              });
    }
}

void MoreApps::OnDownloadIcon(size_t entry, std::shared_ptr<vl::Texture> tex) {
    if (!FreshData || !FreshData->output || entry >= FreshData->output->size()) return;
    std::vector<MoreAppsData>& entries = *FreshData->output;
    // The whole image, pivot at its corner: the texture as it came.
    entries[entry].texicon = std::move(tex);
    // Counts answers, not usable icons, so a null texture counts as well. With three entries
    // answered in the order 2, 0, 1, each lands in its own slot and the third call makes index 3,
    // which ends the sync.
    ++index;
    if (static_cast<size_t>(index) < entries.size()) return;
    vl::Engine& e = engine();
    statics(e).isMoreAppReady = true;
    e.log().write("More Apps Synk Completed:" + secondsSinceStart());
    FillMoreAppsPopup();
}

void MoreApps::FillMoreAppsPopup() {
    vl::GameObject* parent = scrollParent.get();
    appcardpool = vl::CompRef<AppCardPool>(parent ? parent->getComponent<AppCardPool>() : nullptr);
    AppCardPool* pool = appcardpool.get();
    if (!pool) {
        engine().log().write("MoreApps: no card pool on the scroll view's content");
        return;
    }
    if (!FreshData || !FreshData->output) return;
    vl::ObjectRef firstInstall;
    for (const MoreAppsData& data : *FreshData->output) {
        vl::GameObject* card = pool->GetAvailableCard();
        if (!card) return;
        if (AppCard* c = card->getComponent<AppCard>()) {
            c->SetAppcard(data);
            if (!firstInstall && c->btn_instal.get()) firstInstall = c->btn_instal.get()->gameObject().ref();
        }
        card->setActive(true);
    }
    if (FreshData->output->empty()) return;
    // The popup's focus starts on the first card's INSTALL, its main action.
    vl::GameObject* popup = morepopup.get();
    if (auto* scope = popup ? popup->getComponent<vl::UiFocusScope>() : nullptr) scope->first = {firstInstall};
    scrollToTop();
    showButton(true);
    statics(engine()).isMoreAppReady = true;
}

void MoreApps::ShowMoreApps() {
    if (!statics(engine()).isMoreAppReady) {
        GetMoreApps();
        return;
    }
    scrollToTop();
    if (vl::GameObject* p = morepopup.get()) p->setActive(true);
}

void MoreApps::Btn_Close() {
    vl::Engine& e = engine();
    vl::GameObject* p = morepopup.get();
    // Read before setActive(false) clears it. Closing a popup that is already hidden must not mark
    // the frame, or popupHasInput would claim input for nothing.
    if (p && p->activeSelf()) statics(e).closedOnFrame = e.time().frameCount;
    if (p) p->setActive(false);
}

void MoreApps::lateUpdate() {
    vl::GameObject* p = morepopup.get();
    if (!p || !p->activeInHierarchy()) return;
    vl::Engine& e = engine();
    const vl::Input& in = e.input();
    if (in.keyDown(vl::Key::Escape)) {
        Btn_Close();
        return;
    }
    vl::UiScrollView* s = scrollmoreapps.get();
    if (!s) return;
    const float pixelsPerUnit = vl::UiSystem::canvasScale(e.renderer());
    const float up = in.scrollDelta().y * kWheelStep;
    if (up == 0) return;
    s->scrollBy(vl::Vec2(0, up * pixelsPerUnit));
    s->setNormalizedPosition(s->normalizedPosition());  // placed now, whichever late update runs first
}

}  // namespace vorland
