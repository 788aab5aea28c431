#ifndef OMBRA_DRIVE_WINDOWS_STORAGE_H_
#define OMBRA_DRIVE_WINDOWS_STORAGE_H_

// The Windows storage request and reply records the readers send, with the
// layouts they depend on checked.

// windows.h first: the others build on its types.
#include <windows.h>

#include <ntddscsi.h>
#include <ntddstor.h>
#include <winioctl.h>

#include <cstddef>

// The miniport IDENTIFY code lives among the driver kit headers, which do not
// build in user mode. 0x1B is the SCSI device type.
#ifndef IOCTL_SCSI_MINIPORT_IDENTIFY
#define IOCTL_SCSI_MINIPORT_IDENTIFY ((0x0000001B << 16) + 0x0501)
#endif

static_assert(sizeof(GETVERSIONINPARAMS) == 24, "SMART version reply");
static_assert(sizeof(SENDCMDINPARAMS) == 33, "SMART request");
static_assert(offsetof(SENDCMDOUTPARAMS, bBuffer) == 16, "SMART reply head");
static_assert(offsetof(SENDCMDINPARAMS, irDriveRegs) +
                      offsetof(IDEREGS, bCommandReg) ==
                  10,
              "SMART command register");
static_assert(sizeof(SRB_IO_CONTROL) == 28, "miniport request head");
static_assert(sizeof(STORAGE_PROPERTY_QUERY) == 12, "property query");
static_assert(sizeof(STORAGE_DEVICE_DESCRIPTOR) == 40, "device descriptor");
static_assert(sizeof(STORAGE_DEVICE_NUMBER) == 12, "device number");
static_assert(offsetof(STORAGE_DEVICE_ID_DESCRIPTOR, Identifiers) == 12,
              "device identifiers");
static_assert(offsetof(STORAGE_IDENTIFIER, Identifier) == 16,
              "device identifier head");
#if defined(__i386__)
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == 44, "pass-through request");
#endif

#endif  // OMBRA_DRIVE_WINDOWS_STORAGE_H_
