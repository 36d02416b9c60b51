#pragma once
// One card of the more-apps popup: the app's icon, name and subtitle, and an install button that
// opens the app's store page.
//
// SetAppcard(data) shows the entry (an absent name or subtitle shows as empty text, an absent
// icon as the image's plain colour) and adds one click action to btn_instal: open the entry's
// appUrl, trimmed, through the engine's URL opener, which accepts only http and https (anything
// else is one log line and nothing opens). Actions already on the button stay; each card is
// configured once. The action is this component's OpenAppUrl, called by name on its own object.

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "services/MoreAppsData.h"

namespace vorland {

class AppCard : public vl::Behaviour<AppCard> {
public:
    vl::CompRef<vl::UiText> txt_appname;
    vl::CompRef<vl::UiText> txt_appsubtitle;
    vl::CompRef<vl::UiButton> btn_instal;
    vl::CompRef<vl::UiImage> Img_icon;

    static void registerMethods(vl::Methods<AppCard>& m);
    void SetAppcard(const MoreAppsData& data);
    // The install button's action.
    void OpenAppUrl();
    const std::string& appUrl() const { return appUrl_; }

    void visitRefs(vl::RefVisitor& v) override {
        v(txt_appname);
        v(txt_appsubtitle);
        v(btn_instal);
        v(Img_icon);
    }

private:
    std::string appUrl_;
};

}  // namespace vorland
