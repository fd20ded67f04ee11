#include "DataModeScope.h"

#include "double_code.h"
#include "irport.h"

void DataModeScope::enter() {
    std::uint8_t code = 0;
    std::string baud = "9600";
    ErmittleDatenmodusBaudrate(m_port, code, baud);
    m_entered = true;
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
    if (m_raised) {
        m_raised = false;
        try {
            m_port.SetGeraetBaudrate(0);
        } catch (const std::exception&) {
        }
        reopenAt("9600");
        m_baudrate = "9600";
    }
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
