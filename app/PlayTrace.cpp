/*
 * Turns game events into timestamped text lines and adds a board checksum at a fixed frame
 * interval. Frame stores the number that later lines are filed under, so it must run before the
 * tick whose events it labels. The handlers only format text; Line adds the scene's time, then
 * reports and stores the result.
 */
#include "app/PlayTrace.h"

#include "assembly/Game.h"
#include "cards/CardBase.h"
#include "engine/core/GameObject.h"
#include "levels/GameState.h"
#include "levels/LevelData.h"
#include "levels/ObjectivesController.h"
#include "play/LevelController.h"

using namespace Orbel;

PlayTrace::PlayTrace(Game& game) : _game(game), _events(*this) {}

void PlayTrace::Frame(int frame) {
    _frame = frame;
    // Frame 0 gets no checksum: the first comes at frame 30, the next at 60.
    if (frame > 0 && frame % BOARD_EVERY == 0) Board();
}

std::string BoardChecksum(const Game& game, int* count) {
    Fnv64 fnv;
    int n = 0;
    if (LevelController* level = game.levelController())
        for (CardBase* card : level->Cards()) {
            if (!card || card->IsDestroyed() || !card->gameObject()->activeInHierarchy()) continue;
            const Vector3 p = card->transform()->position();
            const CardData d = card->Data();
            // Raw bytes go in, so a change in a float's last bit changes the sum, and so does the
            // order of the cards. Adding the fields one by one keeps any struct padding out.
            fnv.Add(&p, sizeof p);
            fnv.Add(&d.type, sizeof d.type);
            fnv.Add(&d.value, sizeof d.value);
            ++n;
        }
    if (count) *count = n;
    return fnv.Hex();
}

void PlayTrace::Board() {
    int count = 0;
    const std::string sum = BoardChecksum(_game, &count);
    Line("board " + std::to_string(count) + " " + sum);
}

void PlayTrace::GameStateChanged(GameState s) {
    Line("state " + std::string(ToString(s)));
}
void PlayTrace::LoadLevelData(LevelData* l) {
    Line("load " + (l ? l->name() : std::string("-")));
}
void PlayTrace::MoveCountUpdated(int m) {
    Line("moves " + std::to_string(m));
}
void PlayTrace::ObjectivesUpdated(ObjectivesController* o) {
    std::string text = "objectives";
    if (o)
        for (const auto& objective : o->_objectives)
            if (objective) text += " " + std::to_string(objective->Remaining());
    Line(text);
}

namespace {
std::string CardText(const CardBase* c) {
    if (!c) return "-";
    const Vector3 p = c->transform()->position();
    char buffer[96];
    // Height (y) is left out, and snprintf cuts text beyond 95 characters.
    std::snprintf(buffer, sizeof buffer, "%s/%s@%.4f,%.4f", std::string(ToString(c->Data().type)).c_str(),
                  std::string(ToString(c->Data().value)).c_str(), p.x, p.z);
    return buffer;
}
}  // namespace

void PlayTrace::ClickedCard(CardBase* c) {
    Line("tap " + CardText(c));
}
void PlayTrace::CardMatchPostAnimation(CardBase* c, const CardMatchData& m) {
    Line("match " + CardText(c) + " " + std::to_string(m.TotalCardCount()));
}

void PlayTrace::Line(std::string text) {
    char t[32];
    std::snprintf(t, sizeof t, "t=%.4f ", _game.scene().time().time);
    text = t + text;
    // The callback must come first, because the move below gives the text away.
    if (onLine) onLine(_frame, text);
    lines.emplace_back(_frame, std::move(text));
}
