/*
 * Defines the global D3DMeteor, whose behaviour is inherited from Pending_Module.
 */
#include "world/meteor.h"

Meteor D3DMeteor;
