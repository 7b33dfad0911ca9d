#pragma once
// The engine's interface components as documents name them ("Canvas", "Image", "Text" …).
// The page loader registers them on first use; nothing else needs to call this.
namespace Orbel::UI {
void RegisterBuiltInReaders();
}
