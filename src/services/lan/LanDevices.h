// The shop's sensors and cameras, as the LAN routes see them: a reading
// registers or updates its sensor and checks its thresholds; a plate read
// marks its camera online.
#pragma once

#include "services/lan/LanRecords.h"

#include <vector>

namespace solvanta {

class VaultCore;

std::vector<IotSensorRecord> loadIotSensors(VaultCore *vault);
IotSensorRecord ingestIotReading(VaultCore *vault, const QString &deviceId, const QString &name,
                                 const QString &sensorType, const QString &unit, double value,
                                 double minThreshold, double maxThreshold, const QString &sourceIp,
                                 bool thresholdsGiven);
void removeIotSensor(VaultCore *vault, const QString &deviceId);

std::vector<EdgeCameraRecord> loadCameras(VaultCore *vault);
void upsertCamera(VaultCore *vault, const EdgeCameraRecord &camera);
void removeCamera(VaultCore *vault, const QString &cameraId);

} // namespace solvanta
