// The pose of a spherical panorama as its XMP description (GPano) gives it:
// the compass heading and the pitch of the picture's centre, and the roll
// about it. A run that turns the sphere gives OUT a pose of its own.
#pragma once

struct PanoramaPose {
  double heading = 0;  // of the centre, degrees clockwise from north, 0 to 360
  double pitch = 0;    // of the centre, degrees above the horizon, -90 to 90
  double roll = 0;     // degrees, -180 to 180; as it grows the horizon turns counter-clockwise in the picture
};

// The pose of OUT when OUT's centre shows the direction of IN `longitude`
// degrees to the right of IN's centre and `latitude` degrees up, and OUT is
// turned by `spin` degrees about it (the filter's angles, as a run used
// them): IN's pose followed by the run's turn.
PanoramaPose TurnedPose(const PanoramaPose& in, double latitude, double longitude, double spin);
