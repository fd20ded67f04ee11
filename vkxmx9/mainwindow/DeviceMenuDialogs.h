#pragma once

class ReadoutRegistry;
class ReadoutUi;

// Registers the dialogs that entries of the device menu open, by their class names (see DeviceMenu.cpp for
// which entry opens which). ui: where the dialogs run modally (the standard dialogs when null).
void registerDeviceMenuDialogs(ReadoutRegistry& registry, ReadoutUi* ui = nullptr);
