#include "drive_replies.h"

#include <algorithm>
#include <cstring>

#include "drive/windows_storage.h"

namespace drive_replies {
namespace {

template <typename Record>
Bytes BytesOf(const Record& record, size_t size = sizeof(Record)) {
  Bytes bytes(size, 0);
  std::memcpy(bytes.data(), &record, std::min(size, sizeof(Record)));
  return bytes;
}

// resize and memcpy rather than insert: GCC 12 warns falsely about insert
// into a vector it has just sized.
void Append(Bytes& bytes, const void* data, size_t size) {
  const size_t start = bytes.size();
  bytes.resize(start + size);
  if (size > 0) std::memcpy(bytes.data() + start, data, size);
}

void Append(Bytes& bytes, const std::string& text) {
  Append(bytes, text.data(), text.size());
}

std::string Padded(const std::string& text, size_t width) {
  std::string padded = text;
  padded.resize(width, ' ');
  return padded;
}

void PutText(Bytes& identify, size_t firstWord, const std::string& text) {
  for (size_t i = 0; i < text.size(); i += 2) {
    identify[2 * firstWord + i] = static_cast<unsigned char>(text[i + 1]);
    identify[2 * firstWord + i + 1] = static_cast<unsigned char>(text[i]);
  }
}

Bytes WithHead(size_t headSize, const Bytes& identify) {
  Bytes reply(headSize + offsetof(SENDCMDOUTPARAMS, bBuffer), 0);
  Append(reply, identify.data(), identify.size());
  return reply;
}

}  // namespace

Bytes IdentifyData(const std::string& serial, const std::string& model) {
  Bytes identify(2 * DriveSerialReader::kIdentifyWordCount, 0);
  PutText(identify, 10, Padded(serial, 20));
  PutText(identify, 27, Padded(model, 40));
  return identify;
}

DriveSerialReader::IdentifyWords IdentifyWords(const std::string& serial,
                                               const std::string& model) {
  const Bytes identify = IdentifyData(serial, model);
  DriveSerialReader::IdentifyWords words;
  for (size_t i = 0; i < words.size(); ++i) {
    words[i] = identify[2 * i] | identify[2 * i + 1] << 8;
  }
  return words;
}

Bytes SmartVersion(BYTE ideDeviceMap) {
  GETVERSIONINPARAMS version = {};
  version.bVersion = 1;
  version.bIDEDeviceMap = ideDeviceMap;
  return BytesOf(version);
}

Bytes SmartIdentify(const Bytes& identify) { return WithHead(0, identify); }

Bytes MiniportIdentify(const Bytes& identify) {
  return WithHead(sizeof(SRB_IO_CONTROL), identify);
}

Bytes DeviceDescriptor(const std::string& product, const std::string& serial) {
  STORAGE_DEVICE_DESCRIPTOR descriptor = {};
  Bytes texts;
  const auto add = [&texts](const std::string& text) -> DWORD {
    if (text.empty()) return 0;
    const DWORD offset = sizeof(STORAGE_DEVICE_DESCRIPTOR) + texts.size();
    Append(texts, text.c_str(), text.size() + 1);
    return offset;
  };
  descriptor.ProductIdOffset = add(product);
  descriptor.SerialNumberOffset = add(serial);
  descriptor.Size = sizeof descriptor + texts.size();
  Bytes reply = BytesOf(descriptor);
  Append(reply, texts.data(), texts.size());
  return reply;
}

Bytes DeviceIdDescriptor(const std::vector<Identifier>& identifiers) {
  constexpr size_t kHeadSize = offsetof(STORAGE_IDENTIFIER, Identifier);
  STORAGE_DEVICE_ID_DESCRIPTOR descriptor = {};
  descriptor.NumberOfIdentifiers = identifiers.size();
  Bytes reply =
      BytesOf(descriptor, offsetof(STORAGE_DEVICE_ID_DESCRIPTOR, Identifiers));
  for (size_t i = 0; i < identifiers.size(); ++i) {
    const Identifier& identifier = identifiers[i];
    STORAGE_IDENTIFIER head = {};
    head.CodeSet = identifier.codeSet;
    head.Type = StorageIdTypeVendorSpecific;
    head.IdentifierSize = identifier.bytes.size();
    const bool last = i + 1 == identifiers.size();
    head.NextOffset = last ? 0 : kHeadSize + identifier.bytes.size();
    Bytes record = BytesOf(head, kHeadSize);
    Append(record, identifier.bytes);
    Append(reply, record.data(), record.size());
  }
  return reply;
}

Bytes SerialNumberPage(const std::string& serial) {
  Bytes page = {0x00, 0x80, 0x00, static_cast<unsigned char>(serial.size())};
  Append(page, serial);
  return page;
}

Bytes StandardInquiry(const std::string& vendor, const std::string& product) {
  Bytes data(8, 0);
  data[4] = 31;  // additional length of the 36-byte standard data
  const std::string texts = Padded(vendor, 8) + Padded(product, 16) + "1.00";
  Append(data, texts);
  return data;
}

Bytes DeviceNumber(DWORD number) {
  STORAGE_DEVICE_NUMBER reply = {};
  reply.DeviceType = FILE_DEVICE_DISK;
  reply.DeviceNumber = number;
  return BytesOf(reply);
}

}  // namespace drive_replies
