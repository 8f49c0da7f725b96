/*
 * Picks at compile time which serial facility a program gets, hiding the platform choice behind
 * one function.
 */
#include "system_serial/system_serial_facility.h"

#ifdef Q_OS_UNIX
#include "unix_serial/unix_serial_facility.h"
#else
#include "qt_serial/qt_serial_facility.h"
#endif

std::shared_ptr<SerialFacility> system_serial_facility()
{
#ifdef Q_OS_UNIX
    return std::make_shared<UnixSerialFacility>();
#else
    return std::make_shared<QtSerialFacility>();
#endif
}
