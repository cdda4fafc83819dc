// The shop's sensors and cameras, as the LAN routes see them: a reading
// registers or updates its sensor and checks its thresholds; a plate read
// marks its camera online.
#pragma once

#include "services/lan/LanRecords.h"

#include <vector>

namespace solvanta {

class VaultCore;

// The most sensors the desk keeps: a reading of a new device beyond them is
// refused (the known ones still report).
inline constexpr int kMaxIotSensors = 200;

std::vector<IotSensorRecord> loadIotSensors(VaultCore *vault);
// Whether a reading of this device may be kept: it is known already (letter
// case ignored), or the list has room for one more.
bool iotSensorRoomFor(VaultCore *vault, const QString &deviceId);
// Past the sensor bound a new device's record is computed and returned but not stored.
IotSensorRecord ingestIotReading(VaultCore *vault, const QString &deviceId, const QString &name,
                                 const QString &sensorType, const QString &unit, double value,
                                 double minThreshold, double maxThreshold, const QString &sourceIp,
                                 bool thresholdsGiven);
void removeIotSensor(VaultCore *vault, const QString &deviceId);

std::vector<EdgeCameraRecord> loadCameras(VaultCore *vault);
void upsertCamera(VaultCore *vault, const EdgeCameraRecord &camera);
void removeCamera(VaultCore *vault, const QString &cameraId);

// Whether a plate read from `sourceDevice` at `peerAddress` is this camera's:
// its name equals the source (letter case ignored) or its URL's host is the
// peer address itself. A host that merely contains the address is another
// camera (192.168.1.2 is not 192.168.1.25).
bool cameraMatchesPlateSource(const EdgeCameraRecord &camera, const QString &sourceDevice,
                              const QString &peerAddress);
// Stores the plate on the first matching camera (online, seen now); false when none matched.
bool notePlateOnCamera(VaultCore *vault, const QString &sourceDevice, const QString &peerAddress,
                       const QString &plate);

// The USB cameras under `deviceRoot` + "/dev" (video0, video2, …: the odd
// nodes are a camera's metadata twins), at most four, as records not yet
// stored. The nodes are listed, never opened.
std::vector<EdgeCameraRecord> discoverLocalCameras(VaultCore *vault, const QString &deviceRoot = QStringLiteral("/"));

} // namespace solvanta
