// The scenes join the game's start: the scene changer follows both stores and reports back through
// the controller.
#pragma once

#include "src/app/app.h"

namespace view {
class SceneDirector;
class FightBackdrop;
class TitleScene;
class MachineScene;
class BonusScene;
class WheelScene;
class EndShowScene;
class OpenerScene;
}

namespace app {

// Creates the scene changer over the renderer once the controller exists; nothing without a renderer
// (native tests).
void startScenes(Game& g);
// The scene changer once started, else null.
view::SceneDirector* sceneDirector();
// The fight street (the fight view pulses it) and the title scene, once started.
view::FightBackdrop* fightBackdrop();
view::TitleScene* titleScene();

// The fight's slot cabinet over the renderer, following both stores; nothing without a renderer.
void startMachine(Game& g);
view::MachineScene* machineScene();

// The bonus rounds' scene over the renderer, following both stores; nothing without a renderer.
void startBonus(Game& g);
view::BonusScene* bonusScene();

// The wheel of second chances over the renderer, following both stores; nothing without a renderer.
void startWheel(Game& g);
view::WheelScene* wheelScene();
// The prize box opener over the renderer, following both stores; nothing without a renderer.
void startOpener(Game& g);
view::OpenerScene* openerScene();

// The end card's drawn show over the screens, following both stores; nothing without a renderer.
view::EndShowScene* endShowScene();

}  // namespace app
