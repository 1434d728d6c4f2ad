/*
 * Routes the toolkit's paint message to one handler that draws the whole button: background and
 * frame first, then icon and label. The look is worked out afresh at each paint from the inherited
 * state and option flags, and nothing is stored between paints. Positions are settled before
 * anything is drawn on the background, because a framed button that is pressed or engaged shifts
 * its contents.
 */
#include "gui/toolbar_button.h"

FXDEFMAP(CToolbarButton) CToolbarButtonMap[] = {
    FXMAPFUNC(SEL_PAINT, 0, CToolbarButton::onPaint),
};

FXIMPLEMENT(CToolbarButton, FXButton, CToolbarButtonMap, ARRAYNUMBER(CToolbarButtonMap))

CToolbarButton::CToolbarButton(FXComposite* parent, const FXString& text, FXIcon* icon, FXObject* target,
                               FXSelector selector, FXuint opts, FXint x, FXint y, FXint w, FXint h, FXint pl,
                               FXint pr, FXint pt, FXint pb)
    : FXButton(parent, text, icon, target, selector, opts, x, y, w, h, pl, pr, pt, pb) {}

long CToolbarButton::onPaint(FXObject*, FXSelector, void* data) {
    FXEvent* event = static_cast<FXEvent*>(data);
    FXDCWindow dc(this, event);
    const bool enabled = isEnabled();
    const bool hot = underCursor();
    const bool pressed = state == STATE_DOWN;
    const bool engaged = state == STATE_ENGAGED;
    const bool framed = (options & (FRAME_RAISED | FRAME_SUNKEN)) != 0;
    const bool thick = (options & FRAME_THICK) != 0;

    if (!framed) {
        dc.setForeground(enabled && engaged ? hiliteColor : backColor);
        dc.fillRectangle(0, 0, width, height);
    } else if (enabled && hot && state == STATE_UP) {
        // The fill stops at the border, which the frame calls below paint: a width of 24 with a
        // border of 2 fills 20 pixels from x = 2.
        dc.setForeground(backColor);
        dc.fillRectangle(border, border, width - 2 * border, height - 2 * border);
        if (thick)
            drawDoubleRaisedRectangle(dc, 0, 0, width, height);
        else
            drawRaisedRectangle(dc, 0, 0, width, height);
    } else if (enabled && ((hot && pressed) || engaged)) {
        dc.setForeground(engaged && !(hot && pressed) ? hiliteColor : backColor);
        dc.fillRectangle(border, border, width - 2 * border, height - 2 * border);
        if (thick)
            drawDoubleSunkenRectangle(dc, 0, 0, width, height);
        else
            drawSunkenRectangle(dc, 0, 0, width, height);
    } else {
        // Idle, disabled, or held down with the cursor moved off: the fill covers the border too,
        // wiping a frame drawn earlier.
        dc.setForeground(backColor);
        dc.fillRectangle(0, 0, width, height);
    }

    FXIcon* shown = icon;
    // A missing hot or disabled icon leaves the ordinary one in place.
    if (enabled && hot && hotIcon != nullptr) shown = hotIcon;
    if (!enabled && disabledIcon != nullptr) shown = disabledIcon;

    const FXint tw = label.empty() ? 0 : labelWidth(label);
    const FXint th = label.empty() ? 0 : labelHeight(label);
    const FXint iw = shown ? shown->getWidth() : 0;
    const FXint ih = shown ? shown->getHeight() : 0;
    FXint tx, ty, ix, iy;
    just_x(tx, ix, tw, iw);
    just_y(ty, iy, th, ih);
    // One pixel right and down makes the contents sink with the frame.
    if (framed && (pressed || engaged)) {
        ++tx;
        ++ty;
        ++ix;
        ++iy;
    }

    if (enabled) {
        if (shown) dc.drawIcon(shown, ix, iy);
        if (!label.empty()) {
            dc.setFont(font);
            dc.setForeground(textColor);
            drawLabel(dc, label, hotoff, tx, ty, tw, th);
        }
        if (hasFocus()) dc.drawFocusRectangle(border + 1, border + 1, width - 2 * border - 2, height - 2 * border - 2);
    } else {
        // Without a disabled icon, the ordinary one is drawn sunken to look inactive.
        if (shown == disabledIcon && shown != nullptr)
            dc.drawIcon(shown, ix, iy);
        else if (shown)
            dc.drawIconSunken(shown, ix, iy);
        if (!label.empty()) {
            dc.setFont(font);
            // The light copy, one pixel lower right, goes first so that the dark text lies over
            // it.
            dc.setForeground(hiliteColor);
            drawLabel(dc, label, hotoff, tx + 1, ty + 1, tw, th);
            dc.setForeground(shadowColor);
            drawLabel(dc, label, hotoff, tx, ty, tw, th);
        }
    }
    return 1;
}
