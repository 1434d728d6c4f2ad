#include "gui/interface_font.h"

#include <fx.h>

void UseInterfaceFont(FX::FXApp* app, unsigned points) {
    if (!app || !app->getNormalFont()) return;
    // The description only takes effect when the font is created, so this runs before
    // FXApp::create; the application keeps owning the font.
    app->getNormalFont()->setFont(FX::FXStringFormat("Sans,%u", points * 10));
}
