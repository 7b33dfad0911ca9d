#pragma once
// Callback types shared by several subsystems. A `…Delegate` is the callback itself; the
// matching `…Event` is the static multicast event raised with it (Orbel::Event calls its
// subscribers in subscription order), e.g.
//
//   static Orbel::CardEvent OnClickedCard;          // same type as Orbel::Event<CardBase*>
//   _subscriptions += OnClickedCard.Subscribe([this](CardBase* card) { ... });
#include <functional>
#include <type_traits>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Event.h"
#include "foundation/CardTypes.h"

class CardBase;
class CardDefault;
class CardMatchData;
class LevelData;

namespace Orbel {

using CardDelegate = std::function<void(CardBase* card)>;
using CardListDelegate = std::function<std::vector<CardDefault*>()>;
using CardReadOnlyListDelegate = std::function<const std::vector<CardDefault*>&()>;
using CardDataListDelegate = std::function<std::vector<CardData>()>;
using CardMatchDataDelegate = std::function<void(const CardMatchData& cardMatchData)>;
using CardMatchDataListDelegate = std::function<const std::vector<CardMatchData>&()>;
using LevelDataDelegate = std::function<void(LevelData* levelData)>;
using DateTimeDelegate = std::function<void(Application::Clock::time_point dateTime)>;

using CardEvent = Event<CardBase*>;
using CardMatchDataEvent = Event<const CardMatchData&>;
using LevelDataEvent = Event<LevelData*>;
using DateTimeEvent = Event<Application::Clock::time_point>;

static_assert(std::is_same_v<CardEvent::Handler, CardDelegate>);
static_assert(std::is_same_v<LevelDataEvent::Handler, LevelDataDelegate>);

}  // namespace Orbel
