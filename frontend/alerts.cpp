#include "frontend/alerts.h"

Alerts D3DAlerts;
