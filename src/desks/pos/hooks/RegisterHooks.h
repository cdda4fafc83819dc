// The register desks' code of their own: handing a booking or a returned
// outwork order to the till's cart, receiving outwork, saving a promotion
// rule (a missing voucher code drawn at random) and starting a layaway plan
// in its own dialog. They call data operations only; the till is reached
// through its TillCart.
#pragma once

#include "data/desks/RegisterDeskFigures.h"
#include "desks/engine/DeskSpec.h"
#include "records/Plans.h"
#include "records/SalesModules.h"

class QWidget;

namespace solvanta {

// Books the slot: a clash with the specialist's other booking is refused as
// "Double-Booking Conflict", anything else the store refuses as "Booking Blocked".
DeskReply bookAppointment(VaultDatabase &vault, const DeskScope &scope, ServiceAppointment &booking,
                          const DeskForm &form);
DeskReply appointmentToCart(VaultDatabase &vault, const DeskScope &scope, const ServiceAppointment &booking,
                            const DeskForm &answers);
// Whether the booking's confirmation can go: the client has a phone and the
// till (the desk's owner) a messaging gateway.
bool appointmentWhatsAppOffered(const ServiceAppointment &booking, QWidget *owner);
// The booking's confirmation by WhatsApp to the client's phone; its toast
// comes with the gateway's answer.
DeskReply confirmAppointmentByWhatsApp(VaultDatabase &vault, const DeskScope &scope,
                                       const ServiceAppointment &booking, const DeskForm &answers);
DeskReply outworkToCart(VaultDatabase &vault, const DeskScope &scope, const ExternalOutworkOrder &order,
                        const DeskForm &answers);
DeskReply receiveOutworkOrder(VaultDatabase &vault, const DeskScope &scope, const ExternalOutworkOrder &order,
                              const DeskForm &answers);
DeskReply savePromotionRule(VaultDatabase &vault, const DeskScope &scope, PromoVoucherRule &rule,
                            const DeskForm &form);
DeskReply startLayawayPlan(VaultDatabase &vault, const DeskScope &scope, LayawayPlan &plan,
                           const DeskForm &form);

// "GIFT-" and eight characters of an alphabet without look-alikes (no 0/O,
// 1/I/L), drawn from the system's random source.
QString newVoucherCode();

} // namespace solvanta
