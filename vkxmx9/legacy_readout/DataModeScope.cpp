/*
 * Tracks what a read changed on the device with flags, so that leave(), which the destructor also
 * calls, undoes only that. The data mode is ended only if it was entered, and the speed goes back
 * to 9600 only if it was raised. lower() and raiseAgain() step the speed down and up between parts
 * of a read, and m_lowered makes lowerSpeed() skip a device command that is already done.
 */
#include "DataModeScope.h"

#include "double_code.h"
#include "irport.h"

void DataModeScope::enter(TransportHost* host, int settleMs) {
    std::uint8_t code = 0;
    std::string baud = "9600";
    ErmittleDatenmodusBaudrate(m_port, code, baud);
    // This is set before any speed check, so leave() ends the data mode even when the speed is
    // never raised.
    m_entered = true;
    if (host && settleMs > 0)
        DelayMS(*host, settleMs);
    // A reply of 9600 means there is nothing to raise: no speed command is sent, and m_raised
    // stays false.
    if (baud == "9600")
        return;
    bool accepted = false;
    try {
        accepted = m_port.SetGeraetBaudrate(code);
    } catch (const std::exception&) {
    }
    if (!accepted)
        return;
    m_raised = true;
    m_code = code;
    m_baudrate = baud;
    reopenAt(baud);
}

void DataModeScope::leave() {
    if (m_entered) {
        m_entered = false;
        BeendeDatenmodus(m_port);
    }
    lowerSpeed();
}

void DataModeScope::lowerSpeed() {
    if (!m_raised)
        return;
    m_raised = false;
    if (m_lowered) { // already back at 9600 between two parts of the read
        m_lowered = false;
    } else {
        try {
            m_port.SetGeraetBaudrate(0);
        } catch (const std::exception&) {
        }
        reopenAt("9600");
    }
    m_baudrate = "9600";
}

void DataModeScope::lower() {
    if (!m_raised || m_lowered)
        return;
    m_lowered = changeSpeed(m_port, 0, "9600");
}

void DataModeScope::raiseAgain() {
    if (!m_lowered)
        return;
    // If the device refuses the raise, m_lowered stays true, so a later lowerSpeed() sends no
    // second command to 9600.
    m_lowered = !changeSpeed(m_port, m_code, m_baudrate);
}

bool changeSpeed(TIrPort& port, int code, const std::string& baudrate) {
    bool accepted = false;
    try {
        accepted = port.SetGeraetBaudrate(code);
    } catch (const std::exception&) {
    }
    if (!accepted)
        return false;
    try {
        port.set_Initialisieren(false);
        port.set_Baudrate(baudrate);
        port.set_Initialisieren(true);
    } catch (const std::exception&) {
        port.set_Baudrate("9600");
    }
    return true;
}

void DataModeScope::reopenAt(const std::string& baudrate) {
    try {
        m_port.set_Initialisieren(false);
        m_port.set_Baudrate(baudrate);
        m_port.set_Initialisieren(true);
    } catch (const std::exception&) {
        m_port.set_Baudrate("9600");
    }
}
