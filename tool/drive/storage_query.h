#ifndef OMBRA_DRIVE_STORAGE_QUERY_H_
#define OMBRA_DRIVE_STORAGE_QUERY_H_

#include <windows.h>

#include "drive/windows_storage.h"

// IOCTL_STORAGE_QUERY_PROPERTY, standard query, into `reply` zeroed first;
// what lies past the returned bytes is left zero.
bool QueryStorageProperty(HANDLE device, STORAGE_PROPERTY_ID property,
                          void* reply, DWORD replySize, DWORD* returned);

// IOCTL_STORAGE_GET_DEVICE_NUMBER; false also for a reply too short to hold
// the number.
bool QueryDeviceNumber(HANDLE device, DWORD* deviceNumber);

#endif  // OMBRA_DRIVE_STORAGE_QUERY_H_
