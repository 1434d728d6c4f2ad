/*
 * Paints an optional image inside a frame and fills the background around it without painting over
 * the image's area a second time. The default size comes from the image, padding and border, and
 * onPaint uses the same three values to place the image, so a frame at its default size fits it
 * exactly.
 */
#include "gui/image_frame.h"

FXDEFMAP(FXVerticalFrameImage) FXVerticalFrameImageMap[] = {
    FXMAPFUNC(SEL_PAINT, 0, FXVerticalFrameImage::onPaint),
};

FXIMPLEMENT(FXVerticalFrameImage, FXVerticalFrame, FXVerticalFrameImageMap, ARRAYNUMBER(FXVerticalFrameImageMap))

FXVerticalFrameImage::FXVerticalFrameImage(FXComposite* parent, FXImage* image, FXuint opts, FXint x, FXint y,
                                           FXint w, FXint h, FXint pl, FXint pr, FXint pt, FXint pb, FXint hs,
                                           FXint vs)
    : FXVerticalFrame(parent, opts, x, y, w, h, pl, pr, pt, pb, hs, vs), image(image) {}

// The image needs its own server-side resource before onPaint can draw it.
void FXVerticalFrameImage::create() {
    FXVerticalFrame::create();
    if (image) image->create();
}

// Children are not counted: a 300 pixel wide image with padding 4 and border 2 gives 4 + 4 + 4 +
// 300 = 312.
FXint FXVerticalFrameImage::getDefaultWidth() {
    return padleft + padright + 2 * border + (image ? image->getWidth() : 0);
}

FXint FXVerticalFrameImage::getDefaultHeight() {
    return padtop + padbottom + 2 * border + (image ? image->getHeight() : 0);
}

long FXVerticalFrameImage::onPaint(FXObject*, FXSelector, void* data) {
    FXEvent* event = static_cast<FXEvent*>(data);
    FXDCWindow dc(this, event);
    dc.setForeground(backColor);
    dc.fillRectangle(event->rect.x, event->rect.y, event->rect.w, event->rect.h);
    if (image) {
        const FXint iw = image->getWidth();
        const FXint ih = image->getHeight();
        FXint x;
        // Left wins if both side flags are set, and neither means centred. With width 320, border
        // 2, padding 4 and a 300 pixel image, x is 6 + (320 - 4 - 8 - 300) / 2 = 10.
        if (options & JUSTIFY_LEFT)
            x = padleft + border;
        else if (options & JUSTIFY_RIGHT)
            x = width - padright - border - iw;
        else
            x = padleft + border + (width - 2 * border - padleft - padright - iw) / 2;
        FXint y;
        if (options & JUSTIFY_TOP)
            y = padtop + border;
        else if (options & JUSTIFY_BOTTOM)
            y = height - padbottom - border - ih;
        else
            y = padtop + border + (height - 2 * border - padtop - padbottom - ih) / 2;
        // Background around the image, inside the border.
        const FXint inner = height - 2 * border;
        // The left and right strips take the full inner height, the top and bottom ones just the
        // image's width, so the four do not overlap. With x = 10 in the example above, both side
        // strips are 8 wide.
        dc.fillRectangle(border, border, x - border, inner);
        dc.fillRectangle(x + iw, border, width - border - x - iw, inner);
        dc.fillRectangle(x, border, iw, y - border);
        dc.fillRectangle(x, y + ih, iw, height - border - y - ih);
        dc.drawImage(image.get(), x, y);
    } else {
        dc.fillRectangle(border, border, width - 2 * border, height - 2 * border);
    }
    // Drawn last because the first fill may have covered the border.
    drawFrame(dc, 0, 0, width, height);
    return 1;
}
