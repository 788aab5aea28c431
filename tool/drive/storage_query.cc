/*
 * Wraps two storage IOCTLs on an open device handle: a standard property query into a caller's
 * buffer, and the device-number query.
 */
#include "drive/storage_query.h"

#include <cstring>

#include "drive/device_io.h"
#include "drive/device_reply.h"

bool QueryStorageProperty(HANDLE device, STORAGE_PROPERTY_ID property,
                          void* reply, DWORD replySize, DWORD* returned) {
  STORAGE_PROPERTY_QUERY query = {};
  query.PropertyId = property;
  query.QueryType = PropertyStandardQuery;
  // Zeroing first means a failed call leaves the whole reply zero and *returned at 0.
  std::memset(reply, 0, replySize);
  *returned = 0;
  if (!device_io::Control(device, IOCTL_STORAGE_QUERY_PROPERTY, &query,
                          sizeof query, reply, replySize, returned)) {
    return false;
  }
  KeepReturnedBytes(reply, replySize, *returned);
  return true;
}

bool QueryDeviceNumber(HANDLE device, DWORD* deviceNumber) {
  STORAGE_DEVICE_NUMBER number = {};
  DWORD returned = 0;
  if (!device_io::Control(device, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0,
                          &number, sizeof number, &returned) ||
      returned < offsetof(STORAGE_DEVICE_NUMBER, DeviceNumber) +
                     sizeof number.DeviceNumber) {
    return false;
  }
  *deviceNumber = number.DeviceNumber;
  return true;
}
