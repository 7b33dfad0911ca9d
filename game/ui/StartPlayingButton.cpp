/*
 * Registers the button component under its name, with no fields to read.
 */
#include "ui/StartPlayingButton.h"

#include "engine/ui/ComponentReaders.h"
#include "ui/InterfaceComponents.h"

void RegisterStartPlayingButtonReader() {
    using namespace Orbel::UI;
    ComponentReaders::RegisterOnButton<StartPlayingButton>("StartPlayingButton");
}
