/*
 * Registers the node class under "Scene Time"; its behaviour comes from StaticValueNode.
 */
#include "animation/SceneTimeNode.h"

#include "graph/NodeClass.h"

REGISTER_NODE_CLASS(SceneTimeNode, SceneTimeNode, "Scene Time");
