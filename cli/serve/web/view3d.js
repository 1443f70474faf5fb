// SPDX-License-Identifier: MIT
// The spring in 3D: the server's centreline of each pose (free, and each
// working point's twist) drawn as a tube of the wire's diameter with
// three.js, turned by dragging or by the arrow keys. The shape itself is
// the server's (the same points the STEP model sweeps); this only draws.
"use strict";

const View3D = (() => {
  const state = { model: null, meshes: {}, pose: "free", ready: false };
  let renderer, scene, camera, group, material;

  // A polyline as three.js's curve: point i of n at t = i/(n-1), so that
  // a tube of n-1 segments has its rings at the points themselves, a
  // straight leg one segment.
  function polyline(points) {
    const v = [];
    for (let i = 0; i + 2 < points.length; i += 3) v.push(new THREE.Vector3(points[i], points[i + 1], points[i + 2]));
    const curve = new THREE.Curve();
    const last = v.length - 1;
    const at = (t) => Math.min(last, Math.max(0, t * last));
    curve.getPoint = (t, target) => {
      const s = at(t), i = Math.min(last - 1, Math.floor(s));
      return (target || new THREE.Vector3()).copy(v[i]).lerp(v[i + 1], s - i);
    };
    curve.getPointAt = curve.getPoint;
    curve.getTangent = (t, target) => {
      const s = at(t), i = Math.round(s), out = target || new THREE.Vector3();
      // At a point, the mean of the pieces either side; else its piece's.
      if (Math.abs(s - i) < 1e-9) {
        const a = v[Math.max(0, i - 1)], b = v[Math.min(last, i + 1)];
        return out.subVectors(b, a).normalize();
      }
      const j = Math.floor(s);
      return out.subVectors(v[j + 1], v[j]).normalize();
    };
    curve.getTangentAt = curve.getTangent;
    return { curve, segments: last };
  }

  function meshOf(pose) {
    if (!state.meshes[pose.name]) {
      const { curve, segments } = polyline(pose.points);
      const geometry = new THREE.TubeBufferGeometry(curve, segments, state.model.wire / 2, 10, false);
      state.meshes[pose.name] = new THREE.Mesh(geometry, material);
    }
    return state.meshes[pose.name];
  }

  function draw() {
    if (state.ready) renderer.render(scene, camera);
  }

  function setUp(canvas) {
    renderer = new THREE.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
    renderer.setClearColor(0xffffff);
    scene = new THREE.Scene();
    camera = new THREE.PerspectiveCamera(30, canvas.width / canvas.height, 0.1, 1e5);
    scene.add(new THREE.AmbientLight(0xffffff, 0.45));
    const light = new THREE.DirectionalLight(0xffffff, 0.75);
    light.position.set(1, 2, 3);
    camera.add(light);
    scene.add(camera);
    material = new THREE.MeshPhongMaterial({ color: 0x2e7d99, shininess: 60 });
    group = new THREE.Group();
    scene.add(group);
    // The axis across the view, tilted so that both ends and the legs show.
    group.rotation.set(-0.85, 0, 0.5);
    let from = null;
    canvas.addEventListener("pointerdown", (e) => { from = [e.clientX, e.clientY]; canvas.setPointerCapture(e.pointerId); });
    canvas.addEventListener("pointerup", () => { from = null; });
    canvas.addEventListener("pointermove", (e) => {
      if (!from) return;
      turn((e.clientX - from[0]) * 0.01, (e.clientY - from[1]) * 0.01);
      from = [e.clientX, e.clientY];
    });
    canvas.addEventListener("keydown", (e) => {
      const step = { ArrowLeft: [-0.1, 0], ArrowRight: [0.1, 0], ArrowUp: [0, -0.1], ArrowDown: [0, 0.1] }[e.key];
      if (!step) return;
      e.preventDefault();
      turn(step[0], step[1]);
    });
    state.ready = true;
  }

  function turn(about, over) {
    group.rotation.z += about;
    group.rotation.x += over;
    draw();
  }

  // Shows a model (the server's JSON); keeps the turn the viewer gave.
  function show(canvas, model) {
    if (typeof THREE === "undefined") return false;
    if (!state.ready) setUp(canvas);
    for (const m of Object.values(state.meshes)) m.geometry.dispose();
    state.meshes = {};
    state.model = model;
    if (!model.poses.some((p) => p.name === state.pose)) state.pose = "free";
    // The body's middle at the centre; the camera far enough for the
    // free spring and its legs at every pose.
    const box = new THREE.Box3();
    for (const pose of model.poses) {
      const p = pose.points;
      for (let i = 0; i + 2 < p.length; i += 3) box.expandByPoint(new THREE.Vector3(p[i], p[i + 1], p[i + 2]));
    }
    const centre = box.getCenter(new THREE.Vector3());
    const radius = box.getSize(new THREE.Vector3()).length() / 2 + model.wire;
    group.position.set(0, 0, 0);
    group.children.slice().forEach((c) => group.remove(c));
    const holder = new THREE.Group();
    holder.position.copy(centre).negate();
    holder.name = "holder";
    group.add(holder);
    camera.position.set(0, 0, (0.85 * radius) / Math.sin((camera.fov * Math.PI) / 360));
    camera.near = radius / 100;
    camera.far = radius * 100;
    camera.updateProjectionMatrix();
    setPose(state.pose);
    return true;
  }

  function setPose(name) {
    const pose = state.model && state.model.poses.find((p) => p.name === name);
    if (!pose) return;
    state.pose = name;
    const holder = group.getObjectByName("holder");
    holder.children.slice().forEach((c) => holder.remove(c));
    holder.add(meshOf(pose));
    draw();
  }

  return { show, setPose, available: () => typeof THREE !== "undefined" };
})();
