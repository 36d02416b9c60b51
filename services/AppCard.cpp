#include "services/AppCard.h"
#include "platform/engine/ui.h"

namespace vorland {

void AppCard::registerMethods(vl::Methods<AppCard>& m) { m.add("OpenAppUrl", &AppCard::OpenAppUrl); }

void AppCard::SetAppcard(const MoreAppsData& data) {
    if (vl::UiText* t = txt_appname.get()) t->text = data.appName.value_or("");
    if (vl::UiText* t = txt_appsubtitle.get()) t->text = data.appInfo.value_or("");
    if (vl::UiImage* i = Img_icon.get()) i->texture = data.texicon;
    appUrl_ = trimmed(data.appUrl.value_or(""));
    // This appends to the button's list, so filling the same card twice would make one press call
    // OpenAppUrl twice.
    if (vl::UiButton* b = btn_instal.get()) b->onClick.push_back({gameObject().ref(), "OpenAppUrl"});
}

void AppCard::OpenAppUrl() {
    if (appUrl_.empty()) {
        engine().log().write("AppCard: this app has no store page");
        return;
    }
    engine().urlOpener().open(appUrl_);
}

}  // namespace vorland
