#include "frontend/trainer.h"

Trainer D3DTrainer;
