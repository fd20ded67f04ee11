#pragma once

class ReadoutRegistry;
class ReadoutUi;

// Registers the read-out windows of the device families that this program has, with the device type each
// family's device check asks for. ui: where the windows show their messages (the standard dialogs when null).
void registerFamilyReadouts(ReadoutRegistry& registry, ReadoutUi* ui = nullptr);
