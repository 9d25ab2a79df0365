#pragma once

// The statements that create the per-controller tables of a project database.
class CProjectSchema
{
};
