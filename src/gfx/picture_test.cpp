/*
 * Checks the picture book against a fixed art index: handles that exist before their pixels, pages
 * loading and unloading, unknown names, and drawn pictures that stand in for indexed ones. Handles
 * are held across each change and read again, which shows that they share the book's picture and
 * are not snapshots.
 */
#include <gtest/gtest.h>

#include "src/gfx/gfx.h"
#include "src/gfx/test_support.h"

namespace gfx {
namespace {

TEST(PictureBook, HandlesAreValidAtOnceAndFillWhenTheirPageLoads) {
    testing::FixedArt art;
    PictureBook book(art);
    PictureHandle bell = book.get("symbol-bell");
    EXPECT_EQ(bell.size(), (Size{96, 96}));  // the frame's size over its page's resolution
    EXPECT_FALSE(bell.loaded());
    EXPECT_EQ(book.get("symbol-bell"), bell);  // one picture per name

    book.pageLoaded(0, 11);
    EXPECT_TRUE(bell.loaded());
    EXPECT_EQ(bell->texture(), 11u);
    EXPECT_TRUE(book.get("symbol-horseshoe").loaded());  // asked for after its page arrived
    // This picture is on a page other than 0, so loading page 0 must not fill it.
    EXPECT_FALSE(book.get("ui-hud-brass").loaded());

    book.pageUnloaded(0);
    EXPECT_FALSE(bell.loaded());
    // Unloading takes the pixels only; the size stays, so a layout made with it still holds.
    EXPECT_EQ(bell.size(), (Size{96, 96}));

    EXPECT_EQ(book.find("symbol-nope"), std::nullopt);
    try {
        book.get("symbol-nope");
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(),
                     "no picture \"symbol-nope\" (pictures are symbol-<id>, charm-<id>, outlaw-<id>, townsfolk-<id>, place-<id>, "
                     "building-<name>, scenery-<name>, folk-<name>, medal-<suit>, tile-<part>, card-<part> and ui-<name>)");
    }
    EXPECT_TRUE(PictureHandle().empty());
    EXPECT_EQ(PictureHandle().size(), (Size{}));
}

TEST(PictureBook, DrawnPicturesAnswerBeforeTheIndex) {
    testing::FixedArt art;
    PictureBook book(art);
    auto before = textureEpoch();
    PictureHandle route = book.adopt("symbol-bell", {300, 40}, 21, {0, 0, 300, 40});
    EXPECT_GT(textureEpoch(), before);  // cached drawings showing it redraw
    EXPECT_EQ(book.get("symbol-bell"), route);
    EXPECT_TRUE(route.loaded());
    book.release("symbol-bell");
    EXPECT_FALSE(route.loaded());  // kept by whoever holds it, without pixels
    // With the drawn picture gone the name falls through to the index again: 96 by 96, not the
    // adopted 300 by 40.
    EXPECT_EQ(book.get("symbol-bell").size(), (Size{96, 96}));
}

}  // namespace
}  // namespace gfx
