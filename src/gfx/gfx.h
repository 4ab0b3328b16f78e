// The 2D scene graph the game draws with, platform-neutral: containers, sprites with picture
// handles, ordinary and bitmap text, vector drawings, nine-slice plaques, masks, filters and cached
// drawings as data, hit areas and pointer routing, and the stage with its six layers. Frames are
// drawn through a Backend (the page's WebGL 2 backend, or the RecordingBackend in tests); text is
// measured through platform::TextMeasurer.
//
//   gfx::Stage stage;
//   auto& card = stage.layer(gfx::Layer::ui).add<gfx::Node>();
//   card.add<gfx::NineSlice>(book.get("ui-hud-brass"), gfx::Insets{20, 28, 20, 28}, gfx::Size{120, 80});
//   auto& label = card.add<gfx::Text>(measurer, "SPIN", style);
//   card.setPointerMode(gfx::PointerMode::Static);
//   card.on(gfx::PointerEventType::Down, [](gfx::PointerEvent& e) { ... });
//   stage.render(backend);
#pragma once

#include "src/gfx/backend.h"
#include "src/gfx/bitmap_text.h"
#include "src/gfx/filter.h"
#include "src/gfx/geometry.h"
#include "src/gfx/graphics.h"
#include "src/gfx/node.h"
#include "src/gfx/picture.h"
#include "src/gfx/sprite.h"
#include "src/gfx/stage.h"
#include "src/gfx/text.h"
